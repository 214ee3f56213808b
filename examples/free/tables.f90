! tables: prints a small multiplication table and the squares of 1 to 5,
! with the label forms a free-form program still meets.
program tables
  implicit none
  integer :: i, j, n, total
  n = 4
  total = 0
  write (*, 10) n
10 format ('Multiplication table up to ', i2)
  do 30 i = 1, n
    write (*, fmt=20) (i*j, j = 1, n)
20  format (4i5)
30 continue
  i = 0
40 i = i + 1
  total = total + i*i
  if (i < 5) goto 40
  print 50, total
50 format ('Sum of the squares of 1 to 5: ', i4)
  if (total /= 55) then
    goto 90
  end if
  i = 1; goto 60
60 select case (i)
  case (1)
    print '(a)', 'Done.'
  case default
    goto 90
  end select
  stop
90 print *, 'Unexpected result'
end program tables
