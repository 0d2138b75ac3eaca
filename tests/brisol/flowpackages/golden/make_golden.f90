! Golden records of the layer print layouts, written by gfortran once and
! committed beside this program:  gfortran make_golden.f90 && ./a.out
! The test layer has 3 rows of 25 columns; value (i, j) is value_of(i, j).
program make_golden
  implicit none
  integer, parameter :: nrow = 3, ncol = 25
  double precision :: a(ncol, nrow), v(12)
  integer :: ia(ncol, nrow)
  integer :: i, j, code
  character(len=80) :: name

  do i = 1, nrow
    do j = 1, ncol
      a(j, i) = value_of(i, j)
      ia(j, i) = (j - 13) * 7**(i - 1)
    end do
  end do

  ! Real layer print codes 1 to 12: the row records only.
  do code = 1, 12
    write(name, '(A,I2.2,A)') 'prtwrap_code', code, '.txt'
    open(10, file=trim(name), status='replace')
    do i = 1, nrow
      select case (code)
      case (1);  write(10, '(''0'',I3,2X,1PG10.3,10(1X,G10.3)/(5X,11(1X,G10.3)))') i, (a(j, i), j = 1, ncol)
      case (2);  write(10, '(''0'',I3,2X,1PG13.6,8(1X,G13.6)/(5X,9(1X,G13.6)))') i, (a(j, i), j = 1, ncol)
      case (3);  write(10, '(''0'',I3,1X,15(1X,F7.1)/(5X,15(1X,F7.1)))') i, (a(j, i), j = 1, ncol)
      case (4);  write(10, '(''0'',I3,1X,15(1X,F7.2)/(5X,15(1X,F7.2)))') i, (a(j, i), j = 1, ncol)
      case (5);  write(10, '(''0'',I3,1X,15(1X,F7.3)/(5X,15(1X,F7.3)))') i, (a(j, i), j = 1, ncol)
      case (6);  write(10, '(''0'',I3,1X,15(1X,F7.4)/(5X,15(1X,F7.4)))') i, (a(j, i), j = 1, ncol)
      case (7);  write(10, '(''0'',I3,1X,20(1X,F5.0)/(5X,20(1X,F5.0)))') i, (a(j, i), j = 1, ncol)
      case (8);  write(10, '(''0'',I3,1X,20(1X,F5.1)/(5X,20(1X,F5.1)))') i, (a(j, i), j = 1, ncol)
      case (9);  write(10, '(''0'',I3,1X,20(1X,F5.2)/(5X,20(1X,F5.2)))') i, (a(j, i), j = 1, ncol)
      case (10); write(10, '(''0'',I3,1X,20(1X,F5.3)/(5X,20(1X,F5.3)))') i, (a(j, i), j = 1, ncol)
      case (11); write(10, '(''0'',I3,1X,20(1X,F5.4)/(5X,20(1X,F5.4)))') i, (a(j, i), j = 1, ncol)
      case (12); write(10, '(''0'',I3,2X,1PG11.4,9(1X,G11.4)/(5X,10(1X,G11.4)))') i, (a(j, i), j = 1, ncol)
      end select
    end do
    close(10)
  end do

  ! Integer layer print codes 0 to 5: the row records only.
  do code = 0, 5
    write(name, '(A,I1,A)') 'intprint_code', code, '.txt'
    open(10, file=trim(name), status='replace')
    do i = 1, nrow
      select case (code)
      case (0); write(10, '(''0'',I3,2X,I11,9(1X,I11):/(5X,10(1X,I11)))') i, (ia(j, i), j = 1, ncol)
      case (1); write(10, '(''0'',I3,1X,60(1X,I1):/(5X,60(1X,I1)))') i, (ia(j, i), j = 1, ncol)
      case (2); write(10, '(''0'',I3,1X,40(1X,I2):/(5X,40(1X,I2)))') i, (ia(j, i), j = 1, ncol)
      case (3); write(10, '(''0'',I3,1X,30(1X,I3):/(5X,30(1X,I3)))') i, (ia(j, i), j = 1, ncol)
      case (4); write(10, '(''0'',I3,1X,25(1X,I4):/(5X,25(1X,I4)))') i, (ia(j, i), j = 1, ncol)
      case (5); write(10, '(''0'',I3,1X,20(1X,I5):/(5X,20(1X,I5)))') i, (ia(j, i), j = 1, ncol)
      end select
    end do
    close(10)
  end do

  ! Vector print of the first row's values and of twelve further values.
  do j = 1, 12
    v(j) = value_of(2, 2 * j)
  end do
  open(10, file='vector_print.txt', status='replace')
  write(10, '((1X,1PG12.5,9(1X,G12.5)))') (a(j, 1), j = 1, ncol)
  write(10, '((1X,1PG12.5,9(1X,G12.5)))') v
  close(10)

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
