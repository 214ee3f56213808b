! A small lending library in one file, to be split into one file per unit:
! a module with an interface block and contained procedures, a main program
! without a PROGRAM statement, a block data, a subroutine and a function.
module catalogue
  implicit none
  integer, parameter :: max_books = 8
  character(len=24) :: titles(max_books)
  integer :: copies(max_books) = 0
  integer :: book_count = 0

  interface add
     module procedure add_one, add_many
  end interface add

contains

  subroutine add_one(title)
    character(*), intent(in) :: title
    call add_many(title, 1)
  end subroutine add_one

  subroutine add_many(title, n)
    character(*), intent(in) :: title
    integer, intent(in) :: n
    integer :: i
    i = find(title)
    if (i == 0) then
       book_count = book_count + 1; i = book_count
       titles(i) = title
    end if
    copies(i) = copies(i) + n
  contains
    integer function find(t)
      character(*), intent(in) :: t
      integer :: k
      find = 0
      do k = 1, book_count
         if (titles(k) == t) find = k
      end do
    end function find
  end subroutine add_many

end module catalogue

! The main program: no PROGRAM statement, so its unit file gets a numbered name.
use catalogue
implicit none
integer :: loans, shelf_total
common /ledger/ loans
call add('Dubliners'); call add('Ulysses', 2)
call add('Dubliners')
call lend('Ulysses')
print '(a, i0, a, i0)', 'titles: ', book_count, &
     ', loans: ', loans
print '(a, i0)', 'copies on the shelf: ', shelf_total()
end

block data
  integer :: loans
  common /ledger/ loans
  data loans /0/
end block data

subroutine lend(title)
  use catalogue
  implicit none
  character(*), intent(in) :: title
  integer :: loans, i
  common /ledger/ loans
  do i = 1, book_count
     if (titles(i) == title .and. copies(i) > 0) then
        copies(i) = copies(i) - 1
        loans = loans + 1
     end if
  end do
end subroutine lend

integer function shelf_total()
  use catalogue, only: copies
  implicit none
  shelf_total = sum(copies)
end function shelf_total
