# Source files (from the project's root) that are compiled by themselves when
# SULKA_UNITY_TESTS or SULKA_UNITY_LIBS groups the others. Every file shares
# its group now. A file listed here parses all its headers again and makes its
# own copies of every inline function it uses, so a helper, constant, type or
# using declaration with the same name as a neighbour's is better given a name
# of its own (or, when it is a copy, moved into the folder's shared header).
set(SULKA_UNITY_ALONE
)
