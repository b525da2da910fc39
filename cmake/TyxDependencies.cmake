# Every outside library the project uses; all come from Debian packages that
# scripts/install-deps installs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)

if(TYX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TYX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(OSMESA REQUIRED IMPORTED_TARGET osmesa)
pkg_check_modules(OPENBLAS REQUIRED IMPORTED_TARGET openblas)
pkg_check_modules(LAPACK IMPORTED_TARGET lapack)

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
if(NOT TARGET OpenGL::GLU)
  message(FATAL_ERROR "GLU not found")
endif()
# FLTK: the imported targets of Debian's FLTK package refer to the fluid
# program, which the library does not need, so the libraries are found
# directly.
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_library(FLTK_BASE_LIBRARY fltk REQUIRED)
find_library(FLTK_GL_LIBRARY fltk_gl REQUIRED)
find_library(FLTK_IMAGES_LIBRARY fltk_images REQUIRED)
find_package(X11 REQUIRED)
add_library(tyx_fltk INTERFACE)
target_include_directories(tyx_fltk SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
target_link_libraries(tyx_fltk INTERFACE
  ${FLTK_GL_LIBRARY} ${FLTK_IMAGES_LIBRARY} ${FLTK_BASE_LIBRARY} X11::X11 OpenGL::GL OpenGL::GLU)
