! Writes the table of input cases (read_cases.txt) that the C++ readers are
! tested against: list-directed and column reads by gfortran from a file whose
! records are given (separated by '~'), or from one internal record, listed as
!   case
!   read * | read internal * | read <format>
!   types <one letter per target: i integer, r real, l logical, a text>
!   in <record>          (one line per record of the file)
!   status ok | error | eof
!   i <integer> | r <real, 17 digits> | l <T or F> | a [<text without trailing blanks>]
!   end
! The values are listed after a successful read only. Targets start as -999,
! -999.0, F and "unset", so that a null value shows as the start value.
! Regenerate with make_format_cases.sh.
program read_cases
  implicit none
  integer, parameter :: dp = kind(1.0d0)

  ! list-directed integers
  call rcase('*', 'iii', '1 2 3')
  call rcase('*', 'iii', '1,2,3')
  call rcase('*', 'iii', ' 1 , 2 ,3 ')
  call rcase('*', 'iii', '1,,3')
  call rcase('*', 'iii', ',2,3')
  call rcase('*', 'iii', '1 2,,')
  call rcase('*', 'iii', '3*7')
  call rcase('*', 'iii', '2*,5')
  call rcase('*', 'iii', '1 2*')
  call rcase('*', 'iii', '2*4 9')
  call rcase('*', 'iii', '1 2 /')
  call rcase('*', 'iii', '1/')
  call rcase('*', 'iii', '1 / 2 3')
  call rcase('*', 'iii', '1 2~3')
  call rcase('*', 'iii', '1 2,~3')
  call rcase('*', 'iii', '1,~,3')
  call rcase('*', 'iii', '1~~  ~2 3 4')
  call rcase('*', 'iii', '1 2')
  call rcase('*', 'iii', '1 2 3 4 5')
  call rcase('*', 'iii', '1 2 3 number of things')
  call rcase('*', 'iii', '1 2 3, 4 /')
  call rcase('*', 'iii', '   ~1 2 3')
  call rcase('*', 'iii', '+5 -6 007')
  call rcase('*', 'i', '5.0')
  call rcase('*', 'i', '5.')
  call rcase('*', 'i', '1e3')
  call rcase('*', 'i', '12abc')
  call rcase('*', 'i', 'abc')
  call rcase('*', 'i', '-')
  call rcase('*', 'i', '+')
  call rcase('*', 'i', '2147483647')
  call rcase('*', 'i', '2147483648')
  call rcase('*', 'i', '-2147483648')
  call rcase('*', 'i', '''12''')
  call rcase('*', 'i', '0*5')
  call rcase('*', 'ii', '1;2')
  call rcase('*', 'iii', '1;;3')
  call rcase('*', 'iii', '1 ; 2 3')
  call rcase('*', 'i', '1+2')
  call rcase('*', 'i', '5*')
  call rcase('*', 'ii', '1 2/3')
  call rcase('*', 'ii', '1	2')
  call rcase('*', 'ii', '')
  call rcase('*', 'ii', '~')
  ! list-directed reals
  call rcase('*', 'r', '1.5')
  call rcase('*', 'r', '5')
  call rcase('*', 'r', '-5.')
  call rcase('*', 'r', '+.5')
  call rcase('*', 'r', '.5')
  call rcase('*', 'r', '1.5d3')
  call rcase('*', 'r', '1.5D3')
  call rcase('*', 'r', '1.5E3')
  call rcase('*', 'r', '1.5e+3')
  call rcase('*', 'r', '1.5e-3')
  call rcase('*', 'r', '1.5q3')
  call rcase('*', 'r', '1.5+3')
  call rcase('*', 'r', '1.5-3')
  call rcase('*', 'r', '1.E5')
  call rcase('*', 'r', '1e5')
  call rcase('*', 'r', '1.5E')
  call rcase('*', 'r', '1.5E+')
  call rcase('*', 'r', '-')
  call rcase('*', 'r', '+')
  call rcase('*', 'r', '.')
  call rcase('*', 'r', '-.')
  call rcase('*', 'r', '1.2.3')
  call rcase('*', 'r', 'abc')
  call rcase('*', 'r', '1.5x')
  call rcase('*', 'r', 'e5')
  call rcase('*', 'r', '0.1')
  call rcase('*', 'r', '0.30000000000000004')
  call rcase('*', 'r', '123456789012345678901234567890')
  call rcase('*', 'r', '1e-320')
  call rcase('*', 'r', '-0.0')
  call rcase('*', 'r', '1.7976931348623157e308')
  call rcase('*', 'r', '2.5e-1,')
  call rcase('*', 'rrr', '3*2.5')
  call rcase('*', 'rrr', '1.5,2.5 3.5')
  call rcase('*', 'rrr', '1.0 2.0/')
  call rcase('*', 'rrr', '1.0 2.0~3.0 rest of line')
  call rcase('*', 'rrr', '1.0, , 3.0')
  call rcase('*', 'rrr', '1.0 2.0')
  call rcase('*', 'rrr', '1.0 2.0 x')
  call rcase('*', 'rrr', ' 0.0  -1.0E-03  12.5   =voltages')
  ! list-directed logicals
  call rcase('*', 'll', 'T F')
  call rcase('*', 'll', '.true. .false.')
  call rcase('*', 'll', 't f')
  call rcase('*', 'll', 'TRUE Fx')
  call rcase('*', 'll', '.T. .F.')
  call rcase('*', 'l', 'x')
  call rcase('*', 'l', '1')
  call rcase('*', 'l', '.')
  ! list-directed texts
  call rcase('*', 'aa', 'abc def')
  call rcase('*', 'aa', '''abc def'' x')
  call rcase('*', 'aa', '"it''s" b')
  call rcase('*', 'aa', '''it''''s'' b')
  call rcase('*', 'aa', '"say ""hi""" b')
  call rcase('*', 'aa', 'abc,def')
  call rcase('*', 'aa', 'abc/def')
  call rcase('*', 'aa', '2*x')
  call rcase('*', 'aa', '''a,b/c'' d')
  call rcase('*', 'aa', '''start~end'' next')
  call rcase('*', 'aa', '12 3.5')
  call rcase('*', 'aa', ',b')
  call rcase('*', 'aa', '''ab''cd e')
  call rcase('*', 'aa', 'abc;def')
  call rcase('*', 'a', 'C:\data\run.dat trailing')
  call rcase('*', 'a', '''C:\data files\run.dat''')
  ! mixed lists
  call rcase('*', 'ira', '12 3.5 name')
  call rcase('*', 'ira', '12 3.5 ''quoted name''')
  call rcase('*', 'ira', '12,3.5,name,more')
  call rcase('*', 'rri', '1.5 2.5 3')
  call rcase('*', 'rri', '1.5 2.5 3.0')
  call rcase('*', 'rri', '1.5 2.5~3')
  call rcase('*', 'ir', '4 5')
  call rcase('*', 'ir', '4.5 5')
  ! internal list-directed reads: one record only
  call icase('iii', '1 2 3')
  call icase('iii', '1 2')
  call icase('iii', '1 x 3')
  call icase('rr', '1.5 ')
  call icase('rr', ' 2.5d0 , 3 trailing')
  call icase('ia', '7 word')
  ! column reads
  call rcase('(I5)', 'i', '   12')
  call rcase('(I5)', 'i', '12')
  call rcase('(I5)', 'i', '12   ')
  call rcase('(I5)', 'i', '  -12')
  call rcase('(I5)', 'i', ' 1 2 ')
  call rcase('(I5)', 'i', '     ')
  call rcase('(I5)', 'i', '')
  call rcase('(I5)', 'i', '  1.5')
  call rcase('(I5)', 'i', 'abc')
  call rcase('(I5)', 'i', '    -')
  call rcase('(I5)', 'i', '12345678')
  call rcase('(I4)', 'i', '   4    1')
  call rcase('(2I3)', 'ii', '12345')
  call rcase('(2I3)', 'ii', ' 1  2')
  call rcase('(I3,I3)', 'ii', '  1')
  call rcase('(2I5)', 'ii', '1,2')
  call rcase('(F10.4)', 'r', '    1.5   ')
  call rcase('(F10.4)', 'r', '12345')
  call rcase('(F10.4)', 'r', '  123456  ')
  call rcase('(F10.4)', 'r', '-123456')
  call rcase('(F10.4)', 'r', '1.5E3')
  call rcase('(F10.4)', 'r', '1.5D3')
  call rcase('(F10.4)', 'r', '15E2')
  call rcase('(F10.4)', 'r', '1.5+3')
  call rcase('(F10.4)', 'r', ' -1.2')
  call rcase('(F10.4)', 'r', '')
  call rcase('(F10.4)', 'r', '   .   ')
  call rcase('(F10.4)', 'r', 'abc')
  call rcase('(F10.4)', 'r', '1 . 5')
  call rcase('(F10.4)', 'r', '1.5 E 2')
  call rcase('(F10.4)', 'r', '+')
  call rcase('(F10.4)', 'r', '1.5e')
  call rcase('(F10.0)', 'r', '25')
  call rcase('(F5.2)', 'r', '1234567')
  call rcase('(2F5.1)', 'rr', '  1.5  2.5')
  call rcase('(2F5.1)', 'rr', '15   25')
  call rcase('(2F5.1)', 'rr', '1.5,2.5')
  call rcase('(E10.3)', 'r', '    1.5E2')
  call rcase('(E10.3)', 'r', '0.15E+03')
  call rcase('(E10.3)', 'r', '  1500')
  call rcase('(1P,F10.3)', 'r', '1.5')
  call rcase('(1P,F10.3)', 'r', '1.5E0')
  call rcase('(1P,F10.3)', 'r', '1500')
  call rcase('(G10.3)', 'r', '1.5')
  call rcase('(G10.3)', 'i', '15')
  call rcase('(A5)', 'a', 'ab')
  call rcase('(A5)', 'a', '  abcdefg')
  call rcase('(A3,A)', 'aa', 'abcdefgh')
  call rcase('(A3,1X,A3)', 'aa', 'abc def')
  call rcase('(T5,I2)', 'i', '123456789')
  call rcase('(3X,A3)', 'a', 'abcdefgh')
  call rcase('(I2,T1,I3)', 'ii', '12345')
  call rcase('(I2,TR2,I2,TL4,I2)', 'iii', '12345678')
  call rcase('(L3)', 'l', '  T')
  call rcase('(L3)', 'l', '.F.')
  call rcase('(L3)', 'l', ' true')
  call rcase('(L3)', 'l', '  x')
  call rcase('(L3)', 'l', '   ')
  call rcase('(I3/I3)', 'ii', '  1~  2')
  call rcase('(I3/I3)', 'ii', '  1')
  call rcase('(I3)', 'ii', '  1~  2')
  call rcase('(I3)', 'ii', '  1')
  call rcase('(I3/)', 'i', '  1~  2')
  call rcase('(2I3)', 'iii', '  1  2~  3  4')
  call rcase('(I3,(2I2))', 'iiiii', '  1 2 3~ 4 5')
  call rcase('(I3,5X,A)', 'ia', ' 12     rest of it')
  call rcase('(A10)', 'a', '')
  call rcase('(I5)', 'i', '')
  call rcase('(I5)', 'i', '~')

contains

  subroutine rcase(fmt, types, input)
    character(len=*), intent(in) :: fmt, types, input
    integer :: start, i
    open(10, file='case.tmp', status='replace')
    start = 1
    do i = 1, len(input) + 1
      if (i > len(input)) then
        if (len(input) > 0) write(10, '(A)') input(start:i - 1)
      else if (input(i:i) == '~') then
        write(10, '(A)') input(start:i - 1)
        start = i + 1
      end if
    end do
    close(10)
    write(*, '(A)') 'case'
    write(*, '(A)') 'read ' // fmt
    write(*, '(A)') 'types ' // types
    start = 1
    do i = 1, len(input) + 1
      if (i > len(input)) then
        if (len(input) > 0) write(*, '(A)') 'in ' // input(start:i - 1)
      else if (input(i:i) == '~') then
        write(*, '(A)') 'in ' // input(start:i - 1)
        start = i + 1
      end if
    end do
    open(11, file='case.tmp', status='old')
    call read_and_list(fmt, types, 11, '')
    close(11)
  end subroutine

  subroutine icase(types, input)
    character(len=*), intent(in) :: types, input
    write(*, '(A)') 'case'
    write(*, '(A)') 'read internal *'
    write(*, '(A)') 'types ' // types
    write(*, '(A)') 'in ' // input
    call read_and_list('*', types, -1, input)
  end subroutine

  ! Reads the targets named by `types` from `unit` (or from `record` when the
  ! unit is -1) and lists the outcome.
  subroutine read_and_list(fmt, types, unit, record)
    character(len=*), intent(in) :: fmt, types, record
    integer, intent(in) :: unit
    integer :: iv(8), ios, k, ni, nr, nl, na
    real(dp) :: rv(8)
    logical :: lv(8)
    character(len=40) :: av(8)
    iv = -999
    rv = -999.0_dp
    lv = .false.
    av = 'unset'
    select case (types)
    case ('i')
      if (fmt == '*') then
        read(unit, *, iostat=ios) iv(1)
      else
        read(unit, fmt, iostat=ios) iv(1)
      end if
    case ('ii')
      if (fmt == '*') then
        read(unit, *, iostat=ios) iv(1:2)
      else
        read(unit, fmt, iostat=ios) iv(1:2)
      end if
    case ('iii')
      if (fmt == '*' .and. unit < 0) then
        read(record, *, iostat=ios) iv(1:3)
      else if (fmt == '*') then
        read(unit, *, iostat=ios) iv(1:3)
      else
        read(unit, fmt, iostat=ios) iv(1:3)
      end if
    case ('iiiii')
      read(unit, fmt, iostat=ios) iv(1:5)
    case ('r')
      if (fmt == '*') then
        read(unit, *, iostat=ios) rv(1)
      else
        read(unit, fmt, iostat=ios) rv(1)
      end if
    case ('rr')
      if (fmt == '*' .and. unit < 0) then
        read(record, *, iostat=ios) rv(1:2)
      else
        read(unit, fmt, iostat=ios) rv(1:2)
      end if
    case ('rrr')
      read(unit, *, iostat=ios) rv(1:3)
    case ('l')
      if (fmt == '*') then
        read(unit, *, iostat=ios) lv(1)
      else
        read(unit, fmt, iostat=ios) lv(1)
      end if
    case ('ll')
      read(unit, *, iostat=ios) lv(1:2)
    case ('a')
      if (fmt == '*') then
        read(unit, *, iostat=ios) av(1)
      else
        read(unit, fmt, iostat=ios) av(1)
      end if
    case ('aa')
      if (fmt == '*') then
        read(unit, *, iostat=ios) av(1:2)
      else
        read(unit, fmt, iostat=ios) av(1:2)
      end if
    case ('ia')
      if (unit < 0) then
        read(record, *, iostat=ios) iv(1), av(1)
      else
        read(unit, fmt, iostat=ios) iv(1), av(1)
      end if
    case ('ira')
      read(unit, *, iostat=ios) iv(1), rv(1), av(1)
    case ('rri')
      read(unit, *, iostat=ios) rv(1:2), iv(1)
    case ('ir')
      read(unit, *, iostat=ios) iv(1), rv(1)
    case default
      stop 'unknown target list'
    end select
    if (ios == 0) then
      write(*, '(A)') 'status ok'
      ni = 0
      nr = 0
      nl = 0
      na = 0
      do k = 1, len(types)
        select case (types(k:k))
        case ('i')
          ni = ni + 1
          write(*, '(A,I0)') 'i ', iv(ni)
        case ('r')
          nr = nr + 1
          write(*, '(A,ES25.17E3)') 'r ', rv(nr)
        case ('l')
          nl = nl + 1
          write(*, '(A,L1)') 'l ', lv(nl)
        case ('a')
          na = na + 1
          write(*, '(A)') 'a [' // trim(av(na)) // ']'
        end select
      end do
    else if (ios < 0) then
      write(*, '(A)') 'status eof'
    else
      write(*, '(A)') 'status error'
    end if
    write(*, '(A)') 'end'
  end subroutine

end program
