// The two source forms of Fortran.  Inside the engines a form is this enum;
// the engines' entry points take it as an integer (0 = fixed form, any other
// value free form), as the batch runs and the front ends pass it.
#pragma once

namespace vornel {

enum class SourceForm { fixed, free };

inline constexpr int FIXED_FORM = 0;
inline constexpr int FREE_FORM = 1;

constexpr SourceForm source_form_of(int form) {
    return form == FIXED_FORM ? SourceForm::fixed : SourceForm::free;
}

constexpr int source_form_code(SourceForm form) {
    return form == SourceForm::fixed ? FIXED_FORM : FREE_FORM;
}

} // namespace vornel
