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

} // namespace vornel::verify
