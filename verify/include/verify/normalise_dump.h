// Brings a compiler's tree dump (gfortran -fdump-tree-original) into a form in
// which two compilations of the same program compare equal: the names the
// compiler makes up (D.1234, L.12, dt_parm.3, __label_000100, <L5>) are
// renamed by order of first appearance within each function, source line
// numbers are blanked and the compiled file's path becomes "<file>".
#pragma once

#include <string>
#include <string_view>

namespace vornel::verify {

std::string normalise_dump(std::string_view dump, std::string_view compiled_path);

// The dump without the definitions of statement labels ("__label_000010:;")
// that nothing else in their function names, and without the empty
// statements ("(void) 0;"): a labelled DO's terminal CONTINUE compiles to
// such a label, its block DO to none, and a CONTINUE whose unused label was
// removed to an empty statement.
std::string set_aside_unjumped_labels(std::string_view dump);

} // namespace vornel::verify
