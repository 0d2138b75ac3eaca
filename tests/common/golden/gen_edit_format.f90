! Writes the cases of the edit-format golden table as gfortran performs them:
! formatted writes (W), list-directed writes (L) and formatted reads (R).
! Lines starting with '@' describe a case; the other lines are the records
! gfortran wrote. gen_golden.sh turns this into edit_format_golden.txt.
program gen_edit_format
  implicit none
  integer, parameter :: dp = kind(1d0)
  integer, parameter :: i8 = selected_int_kind(18)
  character, parameter :: tab = achar(9)
  integer, parameter :: scratch = 20
  real(dp) :: zero, pinf, ninf, qnan
  real(dp), allocatable :: vals(:)
  integer :: i, j

  zero = 0
  pinf = huge(zero)
  pinf = pinf * 2
  ninf = -pinf
  qnan = pinf - pinf

  vals = [ 0d0, -zero, 1d0, -1d0, 0.5d0, -0.5d0, 0.125d0, 0.375d0, 2.5d0, 3.5d0, -2.5d0, &
           0.95d0, 0.05d0, 0.45d0, 0.55d0, 1.005d0, 2.675d0, 9.9999d0, 9.99951d0, 99.95d0, &
           999.5d0, 999.4999d0, 0.09995d0, 0.099949d0, 0.1d0, 0.09999d0, 123.456d0, -123.456d0, &
           1234567.891d0, 1.5d10, 1d15, 1d16, 1d17, 1d22, 1d99, 9.99995d99, 1d100, 1d200, &
           -1d200, 1d-200, 1d-99, 1d-100, 1d-5, 5d-4, 4.9999d-4, 3.14159265358979d0, 2d0/3d0, &
           -1d0/3d0, huge(zero), tiny(zero), 4.9406564584124654d-324, 1d-310, qnan, pinf, ninf, &
           0.001d0, -0.001d0, 0.0049d0, -0.006d0, 12345.678d0, 98765.4321d0, 0.0625d0 ]

  call real_table()
  call random_table()
  call negative_scale_table()
  call integer_table()
  call text_table()
  call structure_cases()
  call list_cases()
  call read_real_table()
  call read_other_cases()

contains

  ! ------------------------------------------------------------------ headers

  subroutine head(kind, fmt)
    character(len=*), intent(in) :: kind, fmt
    if (kind == 'L') then
      write(*, '(A)', advance='no') '@L'
    else
      write(*, '(A)', advance='no') '@' // kind // tab // fmt
    end if
  end subroutine

  subroutine vd(x)
    real(dp), intent(in) :: x
    character(len=40) :: t
    write(t, '(ES25.17E3)') x
    write(*, '(A)', advance='no') tab // 'd:' // trim(adjustl(t))
  end subroutine

  subroutine vi(n)
    integer(i8), intent(in) :: n
    character(len=40) :: t
    write(t, '(I0)') n
    write(*, '(A)', advance='no') tab // 'i:' // trim(t)
  end subroutine

  subroutine vs(s)
    character(len=*), intent(in) :: s
    write(*, '(A)', advance='no') tab // 's:|' // s // '|'
  end subroutine

  subroutine vl(l)
    logical, intent(in) :: l
    if (l) then
      write(*, '(A)', advance='no') tab // 'l:T'
    else
      write(*, '(A)', advance='no') tab // 'l:F'
    end if
  end subroutine

  subroutine endline()
    write(*, '(A)') ''
  end subroutine

  ! ------------------------------------------------------------------ writes

  subroutine real_table()
    character(len=24), parameter :: fmts(*) = [character(len=24) :: &
      '(F5.2)', '(F8.3)', '(F10.0)', '(F4.1)', '(F3.1)', '(F4.3)', '(F5.3)', '(F6.0)', &
      '(F12.6)', '(F15.4)', '(F3.0)', '(F2.0)', '(F1.0)', '(F0.3)', '(F0.0)', '(F0.1)', &
      '(F40.10)', '(1P,F8.3)', '(-1P,F8.3)', '(2PF10.2)', '(-2PF10.1)', '(-3PF10.0)', &
      '(SP,F8.3)', '(F10.3)', &
      '(E12.4)', '(E10.4)', '(E9.2)', '(E8.2)', '(E10.3)', '(E12.6)', '(E15.9)', '(E11.4)', &
      '(E7.1)', '(E12.4E3)', '(E11.3E1)', '(E12.4E4)', '(1P,E10.3)', '(1PE12.5)', &
      '(1P,E16.8)', '(1P,E11.4)', '(1PE8.1)', '(1PE9.2)', '(-1PE12.4)', '(2PE12.4)', &
      '(5PE12.4)', '(SP,E12.4)', '(SP,1PE12.4E3)', '(E25.17)', '(1PE10.3E3)', &
      '(ES12.4)', '(ES10.3E3)', '(ES25.17E3)', '(ES8.1)', '(SP,ES10.2)', &
      '(D12.5)', '(1PD12.5)', '(D15.7)', '(1PD10.3)', &
      '(G12.4)', '(G15.7)', '(G13.6)', '(G10.3)', '(G12.4E3)', '(1PG12.4)', '(G6.2)', &
      '(G8.1)', '(G7.3)', '(SP,G12.4)', '(G25.17)', '(G12.1)', '(-1PG12.4)', '(2PG13.4)', &
      '(G10.3E1)' ]
    do i = 1, size(fmts)
      do j = 1, size(vals)
        call head('W', trim(fmts(i)))
        call vd(vals(j))
        call endline()
        write(*, trim(fmts(i))) vals(j)
      end do
    end do
  end subroutine

  ! Values of every magnitude and decimal ties, under the formats used most.
  subroutine random_table()
    character(len=16), parameter :: fmts(*) = [character(len=16) :: &
      '(F10.3)', '(E12.4)', '(1PE12.5)', '(G12.4)', '(G15.7)', '(F8.0)', '(ES14.6)', &
      '(G10.3)', '(1PG13.5)', '(D12.5)', '(F12.6)', '(-1PE12.4)']
    real(dp) :: x(120), u(3)
    integer :: seed(64), n
    call random_seed(size=n)
    seed = 20240611
    call random_seed(put=seed(1:n))
    do j = 1, size(x)
      call random_number(u)
      select case (mod(j, 4))
      case (0)   ! any magnitude
        x(j) = (1 + 9 * u(1)) * 10d0**floor(24 * u(2) - 12)
      case (1)   ! a decimal tie at the third or fourth place
        x(j) = (floor(1d5 * u(1)) + 0.5d0) / 10d0**(3 + floor(2 * u(2)))
      case (2)   ! exact binary ties
        x(j) = floor(4096 * u(1)) / 8d0
      case default   ! just under a power of ten
        x(j) = 10d0**floor(12 * u(2) - 6) * (1 - 10d0**(-3 - floor(6 * u(1))))
      end select
      if (u(3) < 0.3d0) x(j) = -x(j)
    end do
    do i = 1, size(fmts)
      do j = 1, size(x)
        call head('W', trim(fmts(i)))
        call vd(x(j))
        call endline()
        write(*, trim(fmts(i))) x(j)
      end do
    end do
  end subroutine

  ! A negative scale factor that moves the rounding place left of the point:
  ! exact ties go to even there too.
  subroutine negative_scale_table()
    character(len=12), parameter :: fmts(*) = [character(len=12) :: &
      '(-1PF6.0)', '(-2PF5.0)', '(-2PF6.1)', '(-3PF7.0)']
    real(dp), parameter :: x(*) = [6965d0, 6975d0, 6975.0000001d0, 6984.99999d0, 50d0, &
      150d0, 250d0, 499d0, 500d0, 1500d0, 2500d0, 9500d0, 99500d0, -2500d0, 4d0, 5d0]
    do i = 1, size(fmts)
      do j = 1, size(x)
        call head('W', trim(fmts(i)))
        call vd(x(j))
        call endline()
        write(*, trim(fmts(i))) x(j)
      end do
    end do
  end subroutine

  subroutine integer_table()
    character(len=12), parameter :: fmts(*) = [character(len=12) :: &
      '(I5)', '(I1)', '(I2)', '(I3)', '(I5.3)', '(I5.0)', '(I0)', '(SP,I4)', '(I12)', &
      '(I3.3)', '(I10)', '(I7.7)', '(G8.3)', '(SP,I0)', '(I20)']
    integer(i8), parameter :: ints(*) = [ 0_i8, 1_i8, -1_i8, 7_i8, -7_i8, 9_i8, 10_i8, 99_i8, &
      -99_i8, 100_i8, -100_i8, 999_i8, 12345_i8, -12345_i8, 2147483647_i8, -2147483648_i8, &
      123456789012_i8, -huge(1_i8) - 1 ]
    do i = 1, size(fmts)
      do j = 1, size(ints)
        call head('W', trim(fmts(i)))
        call vi(ints(j))
        call endline()
        write(*, trim(fmts(i))) ints(j)
      end do
    end do
  end subroutine

  subroutine text_table()
    character(len=8), parameter :: fmts(*) = [character(len=8) :: &
      '(A)', '(A1)', '(A3)', '(A6)', '(A10)', '(G8.2)']
    character(len=8), parameter :: texts(*) = [character(len=8) :: &
      '', 'a', 'abc', 'abcdef', 'it''s', ' lead', 'trail ', 'x"y']
    integer, parameter :: lens(*) = [0, 1, 3, 6, 4, 5, 6, 3]
    character(len=8), parameter :: lfmts(*) = [character(len=8) :: '(L1)', '(L3)', '(L5)', '(G4.1)']
    do i = 1, size(fmts)
      do j = 1, size(texts)
        call head('W', trim(fmts(i)))
        call vs(texts(j)(1:lens(j)))
        call endline()
        write(*, trim(fmts(i))) texts(j)(1:lens(j))
      end do
    end do
    do i = 1, size(lfmts)
      call head('W', trim(lfmts(i))); call vl(.true.); call endline()
      write(*, trim(lfmts(i))) .true.
      call head('W', trim(lfmts(i))); call vl(.false.); call endline()
      write(*, trim(lfmts(i))) .false.
    end do
  end subroutine

  ! Positioning, records, groups, reversion, scale factor and sign control.
  subroutine structure_cases()
    integer(i8) :: n(10)
    real(dp) :: x(5)
    n = [(int(j, i8), j = 1, 10)]
    x = [1.5d0, 2.5d0, 3.5d0, 4.5d0, 5.5d0]

    call head('W', '(I3,5X)'); call vi(n(1)); call endline()
    write(*, '(I3,5X)') n(1)
    call head('W', '(5X)'); call endline()
    write(*, '(5X)')
    call head('W', '(I3,T10)'); call vi(n(1)); call endline()
    write(*, '(I3,T10)') n(1)
    call head('W', '(I3,T10,I2)'); call vi(n(1)); call vi(n(2)); call endline()
    write(*, '(I3,T10,I2)') n(1), n(2)
    call head('W', '(I5,T2,I2)'); call vi(12345_i8); call vi(n(7)); call endline()
    write(*, '(I5,T2,I2)') 12345_i8, n(7)
    call head('W', '(I5,TL3,I2)'); call vi(12345_i8); call vi(n(7)); call endline()
    write(*, '(I5,TL3,I2)') 12345_i8, n(7)
    call head('W', '(I5,TR3,I2)'); call vi(12345_i8); call vi(n(7)); call endline()
    write(*, '(I5,TR3,I2)') 12345_i8, n(7)
    call head('W', '(I5,TL9,I2)'); call vi(12345_i8); call vi(n(7)); call endline()
    write(*, '(I5,TL9,I2)') 12345_i8, n(7)
    call head('W', '(T5,''abc'',T1,''xy'')'); call endline()
    write(*, '(T5,''abc'',T1,''xy'')')
    call head('W', '(T5,''abc'',TL2,''Z'',T12,''end'')'); call endline()
    write(*, '(T5,''abc'',TL2,''Z'',T12,''end'')')
    call head('W', '(I3,2X,A)'); call vi(n(1)); call vs('ab'); call endline()
    write(*, '(I3,2X,A)') n(1), 'ab'
    call head('W', '(A,2X)'); call vs('ab'); call endline()
    write(*, '(A,2X)') 'ab'
    call head('W', '(X,I2,2X,I2)'); call vi(n(1)); call vi(n(2)); call endline()
    write(*, '(X,I2,2X,I2)') n(1), n(2)
    call head('W', '(1P,E12.5,2X)'); call vd(x(1)); call vd(x(2)); call endline()
    write(*, '(1P,E12.5,2X)') x(1), x(2)
    call head('W', '(2I5)'); call vi(n(1)); call vi(n(2)); call vi(n(3)); call endline()
    write(*, '(2I5)') n(1:3)
    call head('W', '(3I5)'); call vi(n(1)); call vi(n(2)); call endline()
    write(*, '(3I5)') n(1:2)
    call head('W', '(I5)'); call vi(n(1)); call vi(n(2)); call vi(n(3)); call endline()
    write(*, '(I5)') n(1:3)
    call head('W', '(I2,2(I3,I4))')
    do j = 1, 8; call vi(n(j)); end do
    call endline()
    write(*, '(I2,2(I3,I4))') n(1:8)
    call head('W', '(I2,2(I3,I4),I1)')
    do j = 1, 8; call vi(n(j)); end do
    call endline()
    write(*, '(I2,2(I3,I4),I1)') n(1:8)
    call head('W', '(I2,3(I3),4(I4))')
    do j = 1, 10; call vi(n(j)); end do
    call endline()
    write(*, '(I2,3(I3),4(I4))') n(1:10)
    call head('W', '(1X,2(I2,2(''<'',I1,''>'')),''|'')')
    do j = 1, 10; call vi(n(j)); end do
    call endline()
    write(*, '(1X,2(I2,2(''<'',I1,''>'')),''|'')') n(1:10)
    call head('W', '(2(I2,''|''),'' end'')'); call vi(n(1)); call vi(n(2)); call vi(n(3)); call endline()
    write(*, '(2(I2,''|''),'' end'')') n(1:3)
    call head('W', '(''a'',I2,:,'' b'',I2)'); call vi(n(1)); call endline()
    write(*, '(''a'',I2,:,'' b'',I2)') n(1)
    call head('W', '(''a'',I2,'' b'',I2)'); call vi(n(1)); call endline()
    write(*, '(''a'',I2,'' b'',I2)') n(1)
    call head('W', '(''a'',I2,'' b'',/)'); call vi(n(1)); call endline()
    write(*, '(''a'',I2,'' b'',/)') n(1)
    call head('W', '(I2,:,/)'); call vi(n(1)); call endline()
    write(*, '(I2,:,/)') n(1)
    call head('W', '(I5,/,I5)'); call vi(n(1)); call endline()
    write(*, '(I5,/,I5)') n(1)
    call head('W', '(I2/I2)'); call vi(n(1)); call vi(n(2)); call endline()
    write(*, '(I2/I2)') n(1), n(2)
    call head('W', '(/,/,''x'',/)'); call endline()
    write(*, '(/,/,''x'',/)')
    call head('W', '(2/,I2)'); call vi(n(1)); call endline()
    write(*, '(2/,I2)') n(1)
    call head('W', '(''no data'', 3X, ''x'')'); call endline()
    write(*, '(''no data'', 3X, ''x'')')
    call head('W', '()'); call endline()
    write(*, '()')
    call head('W', '(''it''''s'',"x""y",A)'); call vs('!'); call endline()
    write(*, '(''it''''s'',"x""y",A)') '!'
    call head('W', '(1P,E10.3,F8.3,0P,E10.3)'); call vd(x(1)); call vd(x(1)); call vd(x(1)); call endline()
    write(*, '(1P,E10.3,F8.3,0P,E10.3)') x(1), x(1), x(1)
    call head('W', '(1P,E10.3)'); call vd(x(1)); call vd(x(2)); call vd(x(3)); call endline()
    write(*, '(1P,E10.3)') x(1:3)
    call head('W', '(E10.3,1P,E10.3)'); call vd(x(1)); call vd(x(2)); call vd(x(3)); call vd(x(4))
    call endline()
    write(*, '(E10.3,1P,E10.3)') x(1:4)
    call head('W', '(2(1P,E10.3),0P,E10.3)')
    do j = 1, 5; call vd(x(j)); end do
    call endline()
    write(*, '(2(1P,E10.3),0P,E10.3)') x(1:5)
    call head('W', '(1P,2(E10.3,F6.2))')
    do j = 1, 5; call vd(x(j)); end do
    call endline()
    write(*, '(1P,2(E10.3,F6.2))') x(1:5)
    call head('W', '(SP,I3,SS,I3,SP,F6.2,S,F6.2)'); call vi(n(1)); call vi(n(2)); call vd(x(1))
    call vd(x(2)); call endline()
    write(*, '(SP,I3,SS,I3,SP,F6.2,S,F6.2)') n(1), n(2), x(1), x(2)
    call head('W', '(SP,I3,2(F6.2))'); call vi(n(1)); call vd(x(1)); call vd(x(2)); call vd(x(3))
    call endline()
    write(*, '(SP,I3,2(F6.2))') n(1), x(1), x(2), x(3)
    call head('W', '(BN,I5,BZ,I5)'); call vi(n(1)); call vi(n(2)); call endline()
    write(*, '(BN,I5,BZ,I5)') n(1), n(2)
    call head('W', '( 1P , E12.4 , 2 X , I 5 )'); call vd(x(1)); call vi(n(3)); call endline()
    write(*, '( 1P , E12.4 , 2 X , I 5 )') x(1), n(3)
    call head('W', '(1p,e12.4,i5,f6.1,a2,l2)'); call vd(x(1)); call vi(n(3)); call vd(x(2))
    call vs('zz'); call vl(.true.); call endline()
    write(*, '(1p,e12.4,i5,f6.1,a2,l2)') x(1), n(3), x(2), 'zz', .true.
    call head('W', '(5X,I3,4X)'); call vi(n(9)); call endline()
    write(*, '(5X,I3,4X)') n(9)
    call head('W', '(I4,2X,1P,E12.5,2X,A1,2X,I6)'); call vi(n(4)); call vd(x(3)); call vs('q')
    call vi(123456_i8); call endline()
    write(*, '(I4,2X,1P,E12.5,2X,A1,2X,I6)') n(4), x(3), 'q', 123456_i8
    call head('W', '(1X,''ZONE T = "'',I4,''/'',I1,'' " I = '',I4,'' J = '',I4,'' F = Point'')')
    call vi(n(10)); call vi(n(2)); call vi(n(3)); call vi(n(4)); call endline()
    write(*, '(1X,''ZONE T = "'',I4,''/'',I1,'' " I = '',I4,'' J = '',I4,'' F = Point'')') &
      n(10), n(2), n(3), n(4)
    call head('W', '(A1,'', '',1P,E10.3)'); call vs('c'); call vd(-x(5)); call endline()
    write(*, '(A1,'', '',1P,E10.3)') 'c', -x(5)
    call head('W', '(1PD12.5,'','',1X)'); call vd(x(1)); call vd(x(2)); call endline()
    write(*, '(1PD12.5,'','',1X)') x(1), x(2)
    call head('W', '(10F8.3)')
    do j = 1, 5; call vd(x(j)); end do
    do j = 1, 5; call vd(-x(j)); end do
    call endline()
    write(*, '(10F8.3)') x, -x
    call head('W', '(3(1X,G13.6))')
    do j = 1, 5; call vd(x(j) * 10d0**(3*j - 9)); end do
    call endline()
    write(*, '(3(1X,G13.6))') (x(j) * 10d0**(3*j - 9), j = 1, 5)
  end subroutine

  ! ------------------------------------------------------------------ list-directed writes

  subroutine list_cases()
    do j = 1, size(vals)
      call head('L', ''); call vd(vals(j)); call endline()
      write(*, *) vals(j)
    end do
    call head('L', ''); call vi(1_i8); call endline()
    write(*, *) 1
    call head('L', ''); call vi(-2147483647_i8 - 1); call endline()
    write(*, *) -2147483647 - 1
    call head('L', ''); call vi(1_i8); call vi(2_i8); call vi(-30_i8); call endline()
    write(*, *) 1, 2, -30
    call head('L', ''); call vi(12345678901_i8); call endline()
    write(*, *) 12345678901_i8
    call head('L', ''); call vs('abc'); call endline()
    write(*, *) 'abc'
    call head('L', ''); call vs(''); call endline()
    write(*, *) ''
    call head('L', ''); call endline()
    write(*, *)
    call head('L', ''); call vs('abc'); call vs('def'); call endline()
    write(*, *) 'abc', 'def'
    call head('L', ''); call vs('abc'); call vi(1_i8); call endline()
    write(*, *) 'abc', 1
    call head('L', ''); call vi(1_i8); call vs('abc'); call endline()
    write(*, *) 1, 'abc'
    call head('L', ''); call vl(.true.); call vl(.false.); call endline()
    write(*, *) .true., .false.
    call head('L', ''); call vd(1d0); call vd(2d0); call endline()
    write(*, *) 1d0, 2d0
    call head('L', ''); call vd(1d0); call vs('x'); call vi(2_i8); call endline()
    write(*, *) 1d0, 'x', 2
    call head('L', ''); call vs('x'); call vd(2d0); call vs(' y '); call vs('z'); call endline()
    write(*, *) 'x', 2d0, ' y ', 'z'
    call head('L', ''); call vi(1_i8); call vl(.true.); call vs('a'); call endline()
    write(*, *) 1, .true., 'a'
    call head('L', ''); call vs('a'); call vl(.true.); call vd(1.5d0); call endline()
    write(*, *) 'a', .true., 1.5d0
    call head('L', ''); call vs(' Time = '); call vd(86400d0); call vs(' s'); call endline()
    write(*, *) ' Time = ', 86400d0, ' s'
  end subroutine

  ! ------------------------------------------------------------------ reads

  subroutine rbegin(fmt, targets)
    character(len=*), intent(in) :: fmt, targets
    call head('R', fmt)
    write(*, '(A)') tab // targets
    open(scratch, status='scratch', form='formatted', action='readwrite')
  end subroutine

  subroutine rrec(text)
    character(len=*), intent(in) :: text
    write(scratch, '(A)') text
    write(*, '(A)') text
  end subroutine

  subroutine rstatus(ios)
    integer, intent(in) :: ios
    rewind(scratch)
    if (ios == 0) then
      write(*, '(A)', advance='no') '@=' // tab // '0'
    else if (ios < 0) then
      write(*, '(A)', advance='no') '@=' // tab // '-1'
    else
      write(*, '(A)', advance='no') '@=' // tab // '1'
    end if
  end subroutine

  subroutine rend()
    call endline()
    close(scratch)
  end subroutine

  subroutine read_reals(fmt, recs, nt)
    character(len=*), intent(in) :: fmt, recs(:)
    integer, intent(in) :: nt
    real(dp) :: x(nt)
    integer :: k, ios
    character(len=2 * nt) :: targets
    targets = repeat('d ', nt)
    call rbegin(fmt, trim(targets))
    do k = 1, size(recs)
      call rrec(trim(recs(k)))
    end do
    rewind(scratch)
    x = -99
    read(scratch, fmt, iostat=ios) x
    call rstatus(ios)
    do k = 1, nt
      call vd(x(k))
    end do
    call rend()
  end subroutine

  subroutine read_ints(fmt, recs, nt)
    character(len=*), intent(in) :: fmt, recs(:)
    integer, intent(in) :: nt
    integer :: n(nt)
    integer :: k, ios
    character(len=2 * nt) :: targets
    targets = repeat('i ', nt)
    call rbegin(fmt, trim(targets))
    do k = 1, size(recs)
      call rrec(trim(recs(k)))
    end do
    rewind(scratch)
    n = -99
    read(scratch, fmt, iostat=ios) n
    call rstatus(ios)
    do k = 1, nt
      call vi(int(n(k), i8))
    end do
    call rend()
  end subroutine

  subroutine read_int8(fmt, rec)
    character(len=*), intent(in) :: fmt, rec
    integer(i8) :: n
    integer :: ios
    call rbegin(fmt, 'I')
    call rrec(rec)
    rewind(scratch)
    n = -99
    read(scratch, fmt, iostat=ios) n
    call rstatus(ios)
    call vi(n)
    call rend()
  end subroutine

  subroutine read_logical(fmt, rec)
    character(len=*), intent(in) :: fmt, rec
    logical :: l
    integer :: ios
    call rbegin(fmt, 'l')
    call rrec(rec)
    rewind(scratch)
    l = .false.
    read(scratch, fmt, iostat=ios) l
    call rstatus(ios)
    call vl(l)
    call rend()
  end subroutine

  subroutine read_text(fmt, rec, length)
    character(len=*), intent(in) :: fmt, rec
    integer, intent(in) :: length
    character(len=:), allocatable :: c
    character(len=8) :: targets
    integer :: ios
    allocate(character(len=length) :: c)
    write(targets, '("s",I0)') length
    call rbegin(fmt, trim(targets))
    call rrec(rec)
    rewind(scratch)
    c = repeat('?', length)
    read(scratch, fmt, iostat=ios) c
    call rstatus(ios)
    call vs(c)
    call rend()
  end subroutine

  subroutine read_real_table()
    character(len=16), parameter :: fmts(*) = [character(len=16) :: &
      '(F10.0)', '(F10.2)', '(F10.3)', '(F5.0)', '(E12.4)', '(D12.4)', '(G12.4)', &
      '(BZ,F10.0)', '(BZ,F10.2)', '(2P,F10.2)', '(-1PF10.2)', '(E10.0)', '(1P,E10.3)']
    character(len=40), parameter :: recs(*) = [character(len=40) :: &
      '123', '1.5', '  1 2 3', '', '1.5e3', '1.5E+03', '1.5-3', '1.5+3', '1.5d+3', &
      '1.5D-3', '1.5q2', '-.5', '+12345', '-12345', '1e', 'abc', '1.2.3', '1.5,2', 'inf', &
      'nan', '-Infinity', '1.5+300', '4.37906-100', '1e400', '1e-400', '1e-310', '.', '+', &
      '-', 'e5', '1.e5', '1.5 e 3', '  -  1.5', '0.1', '3.14159', '1234567890', &
      '.00000000001234', '1.5x', '1 .5', '.5e-2', '-0', '-0.0', '   1.5  ', '1.5e 3', '1.5e+', &
      '     25', '2.5   ', '1.2345678901234567890', '0.30000000000000004', '9007199254740993']
    integer :: k
    do i = 1, size(fmts)
      do k = 1, size(recs)
        call read_reals(trim(fmts(i)), [recs(k)], 1)
      end do
    end do
  end subroutine

  subroutine read_other_cases()
    character(len=12), parameter :: ifmts(*) = [character(len=12) :: &
      '(I5)', '(I10)', '(I3)', '(BZ,I5)', '(I1)', '(G5.1)']
    character(len=16), parameter :: irecs(*) = [character(len=16) :: &
      '123', '  1 2', '-12', '+7', '', '1.5', '12abc', '-2147483648', '- 5', '+', '-', '1,2', &
      '1e3', ' 0012', '12  ', '99999']
    character(len=8), parameter :: lfmts(*) = [character(len=8) :: '(L4)', '(L1)', '(G4.1)']
    character(len=8), parameter :: lrecs(*) = [character(len=8) :: &
      ' T', '.false', 'tx', '', 'x', ' .t', 'F', '  1', 't,', '.', '  .F.']
    character(len=8), parameter :: afmts(*) = [character(len=8) :: &
      '(A3)', '(A5)', '(A7)', '(A)', '(G7.1)', '(2X,A3)']
    character(len=12), parameter :: arecs(*) = [character(len=12) :: 'abcdefgh', 'abc', '', 'ab,cd e']
    integer :: k, ios
    integer :: n1, n3
    logical :: lg
    real(dp) :: x1, x2
    character(len=5) :: c5

    do i = 1, size(ifmts)
      do k = 1, size(irecs)
        call read_ints(trim(ifmts(i)), [irecs(k)], 1)
      end do
    end do
    call read_ints('(I12)', [character(len=12) :: '99999999999'], 1)
    call read_ints('(I12)', [character(len=12) :: '2147483648'], 1)
    call read_ints('(I12)', [character(len=12) :: '2147483647'], 1)
    call read_int8('(I20)', '9223372036854775807')
    call read_int8('(I20)', '-9223372036854775808')
    call read_int8('(I20)', '9223372036854775808')
    call read_int8('(I20)', '123456789012')
    do i = 1, size(lfmts)
      do k = 1, size(lrecs)
        call read_logical(trim(lfmts(i)), trim(lrecs(k)))
      end do
    end do
    do i = 1, size(afmts)
      do k = 1, size(arecs)
        call read_text(trim(afmts(i)), trim(arecs(k)), 5)
      end do
    end do
    call read_text('(A)', 'abcdefgh', 1)
    call read_text('(A8)', 'abcdefgh', 12)

    ! Several fields, positioning, records and reversion.
    call read_ints('(T3,I2,TL4,I2,2X,I1)', [character(len=8) :: '12345678'], 3)
    call read_ints('(2I2)', [character(len=8) :: '1 2 3 4'], 2)
    call read_ints('(3I5)', [character(len=8) :: '1,2,3'], 3)
    call read_ints('(3I5)', [character(len=20) :: ' 10 , 20,,30'], 3)
    call read_ints('(I1)', [character(len=8) :: '1,2,3', '  4', '5'], 3)
    call read_ints('(I1/I3)', [character(len=8) :: '1,2,3', '  4', '5'], 2)
    call read_ints('(I5/)', [character(len=8) :: '10'], 1)
    call read_ints('(I5)', [character(len=8) :: '10'], 2)
    call read_ints('(I5,/,I5)', [character(len=8) :: '10'], 2)
    call read_ints('(I1,:,/)', [character(len=8) :: '1'], 1)
    call read_ints('(I3)', [character(len=8) :: '1', '2', '3', '4'], 3)
    call read_ints('(2(I2,1X),I3)', [character(len=12) :: ' 1  2 333', ' 4  5 666', ' 7'], 6)
    call read_ints('(1X,2(I2,1X))', [character(len=12) :: ' 1  2 333', ' 4  5 666', ' 7'], 4)
    call read_ints('(5X,I3)', [character(len=8) :: 'abc'], 1)
    call read_ints('(BZ,I4,BN,I4)', [character(len=8) :: ' 1 2 1 2'], 2)
    call read_ints('(I2,2X,I2,T1,I1)', [character(len=8) :: '12345678'], 3)
    call read_ints('(I2)', [character(len=8) :: ''], 1)
    call read_reals('(8F10.0)', [character(len=80) :: &
      '       1.5         2    -3.25e2          ' // '       .5     1.5-3    1.5D+2          1'], 8)
    call read_reals('(8F10.3)', [character(len=80) :: &
      '     12345         2    -3.25e2          ' // '       .5     1.5-3    1.5D+2          1'], 8)
    call read_reals('(2F5.0)', [character(len=8) :: '1.5,2.5'], 2)
    call read_reals('(2P,F5.0,F5.0)', [character(len=10) :: '  1.5  2.5'], 2)
    call read_reals('(2P,F5.0,0P,F5.0)', [character(len=10) :: '  1.5  2.5'], 2)
    call read_reals('(1P,E10.3,E10.3)', [character(len=20) :: '       1.5     1.5e1'], 2)
    call read_reals('(3F4.1)', [character(len=8) :: '12345678'], 3)
    call read_reals('(F4.1)', [character(len=8) :: '1234', '5678', '9'], 3)
    call read_reals('(F5.2)', [character(len=8) :: ''], 1)

    call rbegin('(F10.0,I10,F10.0)', 'd i d')
    call rrec('     273.15       12    1.0E+5')
    rewind(scratch)
    read(scratch, '(F10.0,I10,F10.0)', iostat=ios) x1, n1, x2
    call rstatus(ios); call vd(x1); call vi(int(n1, i8)); call vd(x2); call rend()

    call rbegin('(A5,I3,F6.1)', 's5 i d')
    call rrec('name   17   2.5')
    rewind(scratch)
    read(scratch, '(A5,I3,F6.1)', iostat=ios) c5, n1, x1
    call rstatus(ios); call vs(c5); call vi(int(n1, i8)); call vd(x1); call rend()

    call rbegin('(I2,G5.1,G4.1,G3.1)', 'i d l s5')
    call rrec(' 3  2.5  .Tabc')
    rewind(scratch)
    read(scratch, '(I2,G5.1,G4.1,G3.1)', iostat=ios) n1, x1, lg, c5
    call rstatus(ios); call vi(int(n1, i8)); call vd(x1); call vl(lg); call vs(c5); call rend()

    call rbegin('(I3)', 'i')
    rewind(scratch)
    n3 = -99
    read(scratch, '(I3)', iostat=ios) n3
    call rstatus(ios); call vi(int(n3, i8)); call rend()
  end subroutine

end program
