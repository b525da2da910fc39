! Writes the table of formatted-output cases (format_cases.txt) that the C++
! formatter is tested against: every case is written with gfortran to a file,
! read back with its exact record lengths (trailing blanks included) and
! listed as
!   case
!   format <format text>
!   i <integer> | r <real, 17 digits> | l <T or F> | s <text>   (one line per value)
!   > <record>     (one line per record written), or "error" for a runtime error
!   end
! Regenerate with make_format_cases.sh.
program format_cases
  implicit none
  integer, parameter :: dp = kind(1.0d0)
  integer, parameter :: out = 6
  character(len=40) :: real_formats(44)
  real(dp) :: reals(46)
  character(len=12) :: int_formats(9)
  integer :: ints(18)
  character(len=12) :: text_formats(6)
  character(len=12) :: texts(6)
  integer :: i, j, k
  real(dp) :: x(12)
  integer :: n(12)
  character(len=20) :: gfmt

  real_formats = [character(len=40) :: '(F5.2)', '(F10.4)', '(F8.0)', '(F3.0)', '(F4.1)', &
    '(F11.4)', '(F14.4)', '(F6.3)', '(F4.2)', '(F9.5)', &
    '(E10.3)', '(E11.3)', '(E12.4)', '(E14.6)', '(E9.2)', '(E10.2)', '(E8.1)', '(E16.8)', &
    '(E7.1)', '(E10.3E3)', '(E12.4E1)', '(E11.4E4)', &
    '(1P,E10.3)', '(1P,E11.3)', '(1P,E12.4)', '(1P,E14.6)', '(1P,E9.2)', '(1P,E8.1)', &
    '(1P,E10.0)', '(2P,E12.4)', '(-1P,E12.4)', '(1PE16.8)', '(1P,F10.3)', '(-2P,F10.3)', &
    '(ES12.4)', '(ES10.3E3)', '(ES9.2)', &
    '(G10.3)', '(G12.5)', '(G14.6)', '(G10.3E3)', '(1P,G12.4)', '(G8.2)', '(G11.4)']
  reals = [0.0_dp, 1.0_dp, -1.0_dp, 0.5_dp, 0.05_dp, 0.125_dp, 0.375_dp, 2.5_dp, 3.5_dp, &
    1.0_dp/3.0_dp, 2.0_dp/3.0_dp, -2.0_dp/3.0_dp, 123.456_dp, -123.456_dp, 99.995_dp, 9.9995_dp, &
    0.99995_dp, 999.5_dp, 1.0e-3_dp, 1.234567e-5_dp, 1.5e10_dp, 6.02214076e23_dp, 1.0e100_dp, &
    1.0e-100_dp, 1.0e-310_dp, huge(1.0_dp), tiny(1.0_dp), 1.0e300_dp, 12345678.9_dp, &
    0.0999999_dp, 0.09995_dp, 0.1_dp, 1.0e5_dp, 99999.5_dp, 4.9e-5_dp, -0.001_dp, -1.0e-20_dp, &
    0.015_dp, 1.0e10_dp, 9.99999e9_dp, -9.5_dp, 0.45_dp, 1.5e-8_dp, 314159.265_dp, 1.0e-5_dp, &
    -0.0_dp]
  int_formats = [character(len=12) :: '(I1)', '(I3)', '(I5)', '(I5.3)', '(I5.0)', '(I2.2)', &
    '(I8)', '(I11)', '(G6.2)']
  ints = [0, 1, -1, 7, 42, -42, 99, 100, 999, 1000, -999, 12345, -12345, 123456789, &
    -2147483647, 2147483647, 10, -7]
  text_formats = [character(len=12) :: '(A)', '(A1)', '(A3)', '(A5)', '(A10)', '(G8.2)']
  texts = [character(len=12) :: '', 'a', 'abc', 'hello', 'hello world', '  lead']

  do i = 1, size(real_formats)
    do j = 1, size(reals)
      call real_case(trim(real_formats(i)), reals(j))
    end do
  end do
  do i = 1, size(int_formats)
    do j = 1, size(ints)
      call int_case(trim(int_formats(i)), ints(j))
    end do
  end do
  do i = 1, size(text_formats)
    do j = 1, size(texts)
      call text_case(trim(text_formats(i)), trim(texts(j)))
    end do
  end do
  ! Values at and beside the bounds between the fixed and exponent forms of G.
  do i = 3, 5
    do j = 0, i + 1
      x(1) = 10.0_dp ** (j - 1) * (1.0_dp - 0.5_dp * 10.0_dp ** (-i))
      write(gfmt, '("(G",I0,".",I0,")")') i + 8, i
      call real_case(trim(gfmt), x(1))
      call real_case(trim(gfmt), nearest(x(1), 1.0_dp))
      call real_case(trim(gfmt), nearest(x(1), -1.0_dp))
      call real_case(trim(gfmt), -nearest(x(1), -1.0_dp))
    end do
  end do
  call logical_case('(L1)', .true.)
  call logical_case('(L1)', .false.)
  call logical_case('(L3)', .true.)
  call logical_case('(L5)', .false.)
  call logical_case('(G4.1)', .true.)

  ! Several values: repeat counts, groups, format reversion, literals, colons.
  do k = 1, 12
    x(k) = 1.5_dp ** k * (-1.0_dp) ** k
    n(k) = k * 11 - 40
  end do
  do k = 0, 7
    call reals_case('(1P,3E11.3)', x(1:k))
  end do
  do k = 0, 7
    call reals_case('(3F8.2)', x(1:k))
  end do
  do k = 1, 9
    call reals_case('(2(F5.1,1X),F6.2)', x(1:k))
  end do
  do k = 1, 9
    call reals_case('(F6.2,2(F5.1,1X))', x(1:k))
  end do
  do k = 1, 7
    call reals_case('(1P,E10.3,2(E10.3,F8.3))', x(1:k))
  end do
  do k = 1, 7
    call reals_case('(F8.3,1P,E10.3,F8.3)', x(1:k))
  end do
  call reals_case('(1P,E10.3,0P,F8.3)', x(1:4))
  call reals_case('(1P,E10.3/(F8.3))', x(1:3))
  call reals_case('(1P,6E14.6)', x(1:6))
  call reals_case('(1P,E13.6,9(",",E13.6))', x(1:10))
  call reals_case('(1P,E13.6,9(",",E13.6))', x(1:4))
  call reals_case('(2(I2,2(F5.1)))', x(1:0))
  call reals_case('(" x=",F6.2," y=",F6.2)', x(1:1))
  call reals_case('(" x=",F6.2," y=",F6.2)', x(1:3))
  call reals_case('(" x=",F6.2,:," y=",F6.2)', x(1:1))
  call reals_case('(" v",(F6.2))', x(1:3))
  call reals_case('("a"/"b",F5.1/)', x(1:1))
  call reals_case('(1P,2E10.2," =inacc",F6.1)', x(1:3))
  call reals_case('(3(1X,F5.1),/)', x(1:7))
  do k = 0, 8
    call ints_case('(4(I5,'':''))', n(1:k))
  end do
  do k = 0, 7
    call ints_case('("Values:",3I4)', n(1:k))
  end do
  do k = 0, 4
    call ints_case('("a",I3/"b",I3)', n(1:k))
  end do
  call ints_case('(I3,T10,I3,TL6,I2,TR2,I3)', n(1:4))
  call ints_case('(I3,10X)', n(1:1))
  call ints_case('(I3,10X,I2)', n(1:2))
  call ints_case('(T5,I3)', n(1:1))
  call ints_case('(T5,I3,T1,I2)', n(1:2))
  call ints_case('(I5,TL3,I1)', n(1:2))
  call ints_case('(I3,TL10,I1)', n(1:2))
  call ints_case('(3/)', n(1:0))
  call ints_case('(/)', n(1:0))
  call ints_case('(I3/)', n(1:1))
  call ints_case('(/I3)', n(1:1))
  call ints_case('(I3,2/I3)', n(1:2))
  call ints_case('("x"/)', n(1:0))
  call ints_case('(I3,"b")', n(1:1))
  call ints_case('(I3,:,"b")', n(1:1))
  call ints_case('(2I3)', n(1:0))
  call ints_case('("a",I3,"b")', n(1:0))
  call ints_case('()', n(1:0))
  call ints_case('("it''s",I2)', n(1:1))
  call ints_case('("say ""hi""",I2)', n(1:1))
  call ints_case('(''it''''s'',I2)', n(1:1))
  call ints_case('(I2,3(I3),I4)', n(1:9))
  call ints_case('(I2,(2I3))', n(1:7))
  call ints_case('(2(I2,1X),"|")', n(1:5))
  call ints_case('(1X,2(I3,2(I2)))', n(1:11))
  call ints_case('(3I4)', n(1:8))
  call mixed_case('(1X,I4,2F10.4)', n(1:3), x(1:6))
  call mixed_case('(4(I5,'':'',1P,E12.4,1X))', n(1:5), x(1:5))
  call mixed_case('(4(I5,:,1P,E12.4,1X))', n(1:5), x(1:5))
  call mixed_case('(I4,1X,1P,2E10.3)', n(1:1), x(1:2))
  call mixed_case('("Ray number",I4,"  (current=",1P,E10.3,"mA)")', n(1:1), x(1:1))
  call text_list_case('(A,T20,A)', 'left', 'right')
  call text_list_case('(T5,A,T1,A)', 'abcdefgh', 'XY')
  call text_list_case('(A5,TL3,A2)', 'abcde', 'XY')
  call text_list_case('(A,1X,A)', 'one', 'two')
  call text_list_case('(A3/A)', 'abcdef', 'g')

contains

  ! Writes the file of one case and lists its records, or "error".
  subroutine list_output(ios)
    integer, intent(in) :: ios
    character(len=1000) :: line
    integer :: size_read, eof
    if (ios /= 0) then
      write(out, '(A)') 'error'
    else
      open(11, file='case.tmp', status='old')
      do
        read(11, '(A)', advance='no', size=size_read, iostat=eof) line
        if (is_iostat_end(eof)) exit
        write(out, '(A)') '> ' // line(1:size_read)
      end do
      close(11)
    end if
    write(out, '(A)') 'end'
  end subroutine

  subroutine head(fmt)
    character(len=*), intent(in) :: fmt
    write(out, '(A)') 'case'
    write(out, '(A)') 'format ' // fmt
    open(10, file='case.tmp', status='replace')
  end subroutine

  subroutine put_real(v)
    real(dp), intent(in) :: v
    write(out, '(A,ES25.17E3)') 'r ', v
  end subroutine

  subroutine put_int(v)
    integer, intent(in) :: v
    write(out, '(A,I0)') 'i ', v
  end subroutine

  subroutine real_case(fmt, v)
    character(len=*), intent(in) :: fmt
    real(dp), intent(in) :: v
    integer :: ios
    call head(fmt)
    call put_real(v)
    write(10, fmt, iostat=ios) v
    close(10)
    call list_output(ios)
  end subroutine

  subroutine int_case(fmt, v)
    character(len=*), intent(in) :: fmt
    integer, intent(in) :: v
    integer :: ios
    call head(fmt)
    call put_int(v)
    write(10, fmt, iostat=ios) v
    close(10)
    call list_output(ios)
  end subroutine

  subroutine text_case(fmt, v)
    character(len=*), intent(in) :: fmt, v
    integer :: ios
    call head(fmt)
    write(out, '(A)') 's ' // v
    write(10, fmt, iostat=ios) v
    close(10)
    call list_output(ios)
  end subroutine

  subroutine text_list_case(fmt, a, b)
    character(len=*), intent(in) :: fmt, a, b
    integer :: ios
    call head(fmt)
    write(out, '(A)') 's ' // a
    write(out, '(A)') 's ' // b
    write(10, fmt, iostat=ios) a, b
    close(10)
    call list_output(ios)
  end subroutine

  subroutine logical_case(fmt, v)
    character(len=*), intent(in) :: fmt
    logical, intent(in) :: v
    integer :: ios
    call head(fmt)
    write(out, '(A,L1)') 'l ', v
    write(10, fmt, iostat=ios) v
    close(10)
    call list_output(ios)
  end subroutine

  subroutine reals_case(fmt, v)
    character(len=*), intent(in) :: fmt
    real(dp), intent(in) :: v(:)
    integer :: ios, m
    call head(fmt)
    do m = 1, size(v)
      call put_real(v(m))
    end do
    write(10, fmt, iostat=ios) v
    close(10)
    call list_output(ios)
  end subroutine

  subroutine ints_case(fmt, v)
    character(len=*), intent(in) :: fmt
    integer, intent(in) :: v(:)
    integer :: ios, m
    call head(fmt)
    do m = 1, size(v)
      call put_int(v(m))
    end do
    write(10, fmt, iostat=ios) v
    close(10)
    call list_output(ios)
  end subroutine

  ! An integer and then as many reals per integer as the lists give, in turn.
  subroutine mixed_case(fmt, iv, rv)
    character(len=*), intent(in) :: fmt
    integer, intent(in) :: iv(:)
    real(dp), intent(in) :: rv(:)
    integer :: ios, m, per, q
    per = size(rv) / size(iv)
    call head(fmt)
    do m = 1, size(iv)
      call put_int(iv(m))
      do q = 1, per
        call put_real(rv((m - 1) * per + q))
      end do
    end do
    write(10, fmt, iostat=ios) (iv(m), (rv((m - 1) * per + q), q = 1, per), m = 1, size(iv))
    close(10)
    call list_output(ios)
  end subroutine

end program
