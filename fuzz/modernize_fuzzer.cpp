// Fuzz target: the modernizing engine on arbitrary bytes, its settings taken
// from the first byte.  Beyond "no crash" it checks that
//  - the run completes, or refuses the text exactly when the shared encoding
//    rule says it is not single-byte text (and then gives it back as it is);
//  - the result says it changed exactly when its text differs from the
//    source, and is the source itself when no loop was converted and no
//    label removed;
//  - every line of the source that is neither a labelled DO nor the line of
//    a label comes out byte for byte, line end included, and in order; the
//    only lines added are END DO lines;
//  - modernizing the result again with the same settings changes nothing.
#include "fortran/source_encoding.h"
#include "fuzz/fuzz_support.h"
#include "modernize/modernize_engine.h"
#include "modernize/statement_records.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vornel;
using namespace vornel::fuzz;
using namespace vornel::modernize;

ModernizeSettings DecodeSettings(std::uint8_t flags) {
    static constexpr int kFixedLengths[] = {72, 80, 132, 0};
    ModernizeSettings settings;
    settings.form = (flags & 1) != 0 ? SourceForm::free : SourceForm::fixed;
    settings.debug_lines_as_comments = (flags & 2) == 0;
    settings.truncate_73_80 = (flags & 4) != 0;
    settings.do_loops = (flags & 8) == 0;
    settings.keep_unused_labels = (flags & 16) != 0;
    settings.fixed_line_length = kFixedLengths[(flags >> 5) & 3];
    settings.free_line_length = (flags & 128) != 0 ? 0 : 132;
    return settings;
}

const char* StatusName(ModernizeStatus status) {
    switch (status) {
    case ModernizeStatus::completed:
        return "completed";
    case ModernizeStatus::not_single_byte_text:
        return "not single-byte text";
    case ModernizeStatus::no_memory:
        return "no memory";
    case ModernizeStatus::internal_error:
        return "internal error";
    }
    return "?";
}

// A line the engine adds: an END DO, blanks and TABs before it.
bool IsEndDo(std::string_view line) {
    std::string words;
    for (char c : line) {
        if (c != ' ' && c != '\t') {
            words += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return words == "ENDDO";
}

// The lines the engine may edit: those of each labelled DO and the line of
// each label (a terminal CONTINUE that becomes an END DO, a label blanked).
std::set<int> EditableLines(const ReadSource& source) {
    std::set<int> lines;
    for (const StatementRecord& record : source.records) {
        if (record.kind == StatementKind::labelled_do) {
            for (int line = record.first_line; line <= record.last_line; ++line) {
                lines.insert(line);
            }
        }
        if (record.label != 0) {
            lines.insert(record.label_at.line);
        }
    }
    return lines;
}

// Whether the result is the source with some editable lines changed and
// END DO lines added: an alignment of the two exists in which every other
// source line meets its own text (and line end, unless it had none).  The
// result holds out.size() - in.size() added lines; reach[d] says that the
// source lines so far can stand for the result lines so far with d of them
// added.
void CheckLinesKept(std::string_view source_text, const std::string& result_text,
                    const ModernizeSettings& settings) {
    const ReadSource source = read_statement_records(source_text, settings);
    const ReadSource result = read_statement_records(result_text, settings);
    const std::set<int> editable = EditableLines(source);
    const std::vector<SourceLine>& in = source.lines;
    const std::vector<SourceLine>& out = result.lines;
    if (out.size() < in.size()) {
        Finding("the result has fewer lines than the source");
    }
    const std::size_t added = out.size() - in.size();
    std::vector<char> reach(added + 1, 0);
    reach[0] = 1;
    const auto add_end_dos = [&](std::size_t i) {
        for (std::size_t d = 0; d < added; ++d) {
            if (reach[d] && IsEndDo(out[i + d].text)) {
                reach[d + 1] = 1;
            }
        }
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        add_end_dos(i);
        const bool may_edit = editable.count(static_cast<int>(i)) != 0;
        bool any = false;
        for (std::size_t d = 0; d <= added; ++d) {
            const SourceLine& line = out[i + d];
            reach[d] = reach[d] && (may_edit || (line.text == in[i].text &&
                                                 (in[i].end.empty() || line.end == in[i].end)));
            any = any || reach[d];
        }
        if (!any) {
            Finding("source line " + std::to_string(i + 1) + " \"" + Printable(in[i].text) +
                    "\" does not come out as it went in");
        }
    }
    add_end_dos(in.size());
    if (!reach[added]) {
        Finding("the result has lines that are neither source lines nor END DO lines");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const ModernizeSettings settings = DecodeSettings(data[0]);
    const std::string_view source(reinterpret_cast<const char*>(data) + 1, size - 1);
    const ModernizeEngine engine(settings);
    const ModernizeResult result = engine.modernize(source);

    const bool refused = fortran::detect_source_encoding(source.substr(0, 4096)) ==
                         fortran::SourceEncoding::not_single_byte;
    const ModernizeStatus expected =
        refused ? ModernizeStatus::not_single_byte_text : ModernizeStatus::completed;
    if (result.status != expected) {
        Finding(std::string("status ") + StatusName(result.status) + ", expected " +
                StatusName(expected));
    }
    if (refused) {
        if (result.text != source || result.changed) {
            Finding("a refused text was changed");
        }
        return 0;
    }
    if (result.changed != (result.text != source)) {
        Finding(result.changed ? "said changed, but the text is the source's"
                               : "said unchanged, but the text differs from the source");
    }
    if (result.counts.loops_converted == 0 && result.counts.labels_removed == 0 &&
        result.text != source) {
        Finding("nothing converted or removed, yet the text differs from the source");
    }
    if (result.counts.loops_left != static_cast<int>(result.loops_left.size())) {
        Finding("the count of loops left is not the number of loops listed");
    }
    if (result.changed) {
        CheckLinesKept(source, result.text, settings);
    }

    // Stray bytes that an edit has moved may read as wide text: the shared
    // encoding rule, not the engine, then refuses the result.
    if (fortran::detect_source_encoding(std::string_view(result.text).substr(0, 4096)) ==
        fortran::SourceEncoding::not_single_byte) {
        return 0;
    }
    const ModernizeResult again = engine.modernize(result.text);
    if (again.status != ModernizeStatus::completed || again.changed || again.text != result.text) {
        Finding("modernizing the result again changes it: " +
                std::to_string(again.counts.loops_converted) + " loops converted, " +
                std::to_string(again.counts.labels_removed) + " labels removed");
    }
    return 0;
}
