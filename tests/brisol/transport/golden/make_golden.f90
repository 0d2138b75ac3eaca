! Golden records of the transport layer prints, written by gfortran once and
! committed beside this program:  gfortran make_golden.f90 && ./a.out
! The test layer has 3 rows of 25 columns; value (i, j) is value_of(i, j).
! Real codes 1 to 12 in wrap form (prtlayt_wrap_codeNN.txt) and in strips
! (prtlayt_strip_codeNN.txt, the rows of every strip one after another);
! integer codes 0 to 5 (intlayt_codeN.txt).
program make_golden
  implicit none
  integer, parameter :: nrow = 3, ncol = 25
  double precision :: a(ncol, nrow)
  integer :: ia(ncol, nrow)
  integer :: i, j, code, per, first, last
  character(len=80) :: name
  character(len=60) :: wrap(12), strip(12), iwrap(0:5)
  integer :: perline(12)

  wrap(1)  = '(1X,I3,2X,1PG10.3,10(1X,G10.3):/(5X,11(1X,G10.3)))'
  wrap(2)  = '(1X,I3,2X,1PG13.6,8(1X,G13.6):/(5X,9(1X,G13.6)))'
  wrap(3)  = '(1X,I3,1X,15(1X,F7.1):/(5X,15(1X,F7.1)))'
  wrap(4)  = '(1X,I3,1X,15(1X,F7.2):/(5X,15(1X,F7.2)))'
  wrap(5)  = '(1X,I3,1X,15(1X,F7.3):/(5X,15(1X,F7.3)))'
  wrap(6)  = '(1X,I3,1X,15(1X,F7.4):/(5X,15(1X,F7.4)))'
  wrap(7)  = '(1X,I3,1X,20(1X,F5.0):/(5X,20(1X,F5.0)))'
  wrap(8)  = '(1X,I3,1X,20(1X,F5.1):/(5X,20(1X,F5.1)))'
  wrap(9)  = '(1X,I3,1X,20(1X,F5.2):/(5X,20(1X,F5.2)))'
  wrap(10) = '(1X,I3,1X,20(1X,F5.3):/(5X,20(1X,F5.3)))'
  wrap(11) = '(1X,I3,1X,20(1X,F5.4):/(5X,20(1X,F5.4)))'
  wrap(12) = '(1X,I3,2X,1PG11.4,9(1X,G11.4):/(5X,10(1X,G11.4)))'
  strip(1)  = '(1X,I3,2X,1PG10.3,10(1X,G10.3))'
  strip(2)  = '(1X,I3,2X,1PG13.6,8(1X,G13.6))'
  strip(3)  = '(1X,I3,1X,15(1X,F7.1))'
  strip(4)  = '(1X,I3,1X,15(1X,F7.2))'
  strip(5)  = '(1X,I3,1X,15(1X,F7.3))'
  strip(6)  = '(1X,I3,1X,15(1X,F7.4))'
  strip(7)  = '(1X,I3,1X,20(1X,F5.0))'
  strip(8)  = '(1X,I3,1X,20(1X,F5.1))'
  strip(9)  = '(1X,I3,1X,20(1X,F5.2))'
  strip(10) = '(1X,I3,1X,20(1X,F5.3))'
  strip(11) = '(1X,I3,1X,20(1X,F5.4))'
  strip(12) = '(1X,I3,2X,1PG11.4,9(1X,G11.4))'
  perline = (/ 11, 9, 15, 15, 15, 15, 20, 20, 20, 20, 20, 10 /)
  iwrap(0) = '(1X,I3,2X,I11,9(1X,I11):/(5X,10(1X,I11)))'
  iwrap(1) = '(1X,I3,1X,60(1X,I1):/(5X,60(1X,I1)))'
  iwrap(2) = '(1X,I3,1X,40(1X,I2):/(5X,40(1X,I2)))'
  iwrap(3) = '(1X,I3,1X,30(1X,I3):/(5X,30(1X,I3)))'
  iwrap(4) = '(1X,I3,1X,25(1X,I4):/(5X,25(1X,I4)))'
  iwrap(5) = '(1X,I3,1X,20(1X,I5):/(5X,20(1X,I5)))'

  do i = 1, nrow
    do j = 1, ncol
      a(j, i) = value_of(i, j)
      ia(j, i) = (j - 13) * 7**(i - 1)
    end do
  end do

  do code = 1, 12
    write(name, '(A,I2.2,A)') 'prtlayt_wrap_code', code, '.txt'
    open(10, file=trim(name), status='replace')
    do i = 1, nrow
      write(10, wrap(code)) i, (a(j, i), j = 1, ncol)
    end do
    close(10)
    write(name, '(A,I2.2,A)') 'prtlayt_strip_code', code, '.txt'
    open(10, file=trim(name), status='replace')
    per = perline(code)
    do first = 1, ncol, per
      last = min(ncol, first + per - 1)
      do i = 1, nrow
        write(10, strip(code)) i, (a(j, i), j = first, last)
      end do
    end do
    close(10)
  end do

  do code = 0, 5
    write(name, '(A,I1,A)') 'intlayt_code', code, '.txt'
    open(10, file=trim(name), status='replace')
    do i = 1, nrow
      write(10, iwrap(code)) i, (ia(j, i), j = 1, ncol)
    end do
    close(10)
  end do

contains

  ! Values that cover fixed and exponent forms, signs, zero and overflow.
  double precision function value_of(i, j)
    integer, intent(in) :: i, j
    select case (i)
    case (1); value_of = 0.5d0 * j - 3.0d0
    case (2); value_of = (13 - j) * 1234.5678d0 * 10.0d0**(j / 5 - 2)
    case default; value_of = -j * 1.0d-3 + 0.04d0
    end select
  end function value_of

end program make_golden
