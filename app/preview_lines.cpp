/*
 * Turns the bytes of a diff, written through a stream buffer, into decoded text lines, and keeps
 * such lines as the rows of a list model that colours them by their first characters. Bytes gather
 * in the buffer until enough whole lines are there or the stream is flushed; these go to the sink
 * as one piece with its widest line measured. Finish has to follow the last write, or a last line
 * without a line feed stays behind. Buffer and model share no state: a piece passed to Append is
 * all that joins them.
 */
#include "app/preview_lines.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringDecoder>
#include <algorithm>
#include <string_view>
#include <utility>

namespace vornel::app {
namespace {

// The space is part of the match, so "---" alone counts as a removed line.
bool IsHeader(const QString& line) {
    return line.startsWith(QLatin1String("--- ")) || line.startsWith(QLatin1String("+++ "));
}

QString Decoded(QStringDecoder& decoder, std::string_view bytes, bool& valid) {
    // Assigning to a QString runs the decoding, so the error flag can be read only after it. The
    // reset then clears that flag, which lets one decoder serve a whole piece and then its single
    // lines.
    QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    valid = !decoder.hasError();
    decoder.resetState();
    return text;
}

// The lines of `bytes`, which end with a whole line, in the local 8-bit text.
// A line that is not such text (a comment in another code page) is read
// byte for byte as Latin-1, so that no byte becomes a replacement mark.
QStringList DecodedLines(std::string_view bytes) {
    // Stateless makes a character cut off at the end of the input an error at once, instead of
    // being held back for the next call.
    QStringDecoder decoder(QStringDecoder::System, QStringConverter::Flag::Stateless);
    bool valid = false;
    QString text = Decoded(decoder, bytes, valid);
    QStringList lines;
    if (valid) {
        lines = text.split(QLatin1Char('\n'));
    } else {
        std::size_t begin = 0;
        // The bound includes the size, so "a\n" gives "a" and an empty line, just as split does;
        // the removal below then fits both branches.
        while (begin <= bytes.size()) {
            std::size_t end = bytes.find('\n', begin);
            if (end == std::string_view::npos)
                end = bytes.size();
            const std::string_view line = bytes.substr(begin, end - begin);
            QString decoded = Decoded(decoder, line, valid);
            lines << (valid
                          ? decoded
                          : QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
            begin = end + 1;
        }
    }
    // The line feed that ends the last line starts no line of its own.
    if (!bytes.empty() && bytes.back() == '\n')
        lines.removeLast();
    return lines;
}

} // namespace

// --- DiffLineBuffer ----------------------------------------------------------

DiffLineBuffer::DiffLineBuffer(Sink sink, std::size_t piece_bytes)
    : sink_(std::move(sink)), piece_bytes_(std::max<std::size_t>(piece_bytes, 1)) {}

DiffLineBuffer::int_type DiffLineBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
}

// Only the bytes added are looked through for a line feed, so that a line
// longer than a piece costs no more than a short one.
std::streamsize DiffLineBuffer::xsputn(const char* s, std::streamsize n) {
    const std::string_view added(s, static_cast<std::size_t>(n));
    // The position counts from the start of the pending bytes, so it is taken before the append.
    // With 8 bytes pending, "ab\ncd" sets it to 10; a piece size of 10 then hands on 11 bytes and
    // keeps "cd".
    if (const std::size_t feed = added.rfind('\n'); feed != std::string_view::npos)
        last_feed_ = pending_.size() + feed;
    pending_.append(added);
    written_ += added.size();
    if (last_feed_ != std::string::npos && last_feed_ + 1 >= piece_bytes_)
        HandOn(false);
    return n;
}

// A flush hands on whole lines however few they are; an unfinished line waits for its line feed or
// for Finish.
int DiffLineBuffer::sync() {
    HandOn(false);
    return 0;
}

void DiffLineBuffer::Finish() {
    HandOn(true);
}

void DiffLineBuffer::HandOn(bool all) {
    const std::size_t end =
        all ? pending_.size() : (last_feed_ == std::string::npos ? 0 : last_feed_ + 1);
    if (end == 0)
        return;
    const std::string_view bytes(pending_.data(), end);
    DiffLines piece;
    // Decoding copies the text out of the pending bytes, so it must come before the erase, which
    // invalidates the view.
    piece.lines = DecodedLines(bytes);
    // What stays holds no line feed: the last one ended the piece.
    pending_.erase(0, end);
    last_feed_ = std::string::npos;
    for (const QString& line : piece.lines)
        piece.widest_columns = std::max(piece.widest_columns, LineColumns(line));
    sink_(std::move(piece));
}

// A tab counts a flat 10 wherever it stands, and a code unit from 0x1100 up counts 2: "a", a tab
// and U+4E00 make 13.
int LineColumns(const QString& line) {
    int columns = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char('\t'))
            columns += 10;
        else if (c.unicode() >= 0x1100)
            columns += 2;
        else
            ++columns;
    }
    return columns;
}

// --- DiffLineModel -----------------------------------------------------------

int DiffLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant DiffLineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const QString& line = Line(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return line;
    case Qt::BackgroundRole:
        // Headers are ruled out first, as they also begin with a plus or a minus.
        if (IsHeader(line))
            return {};
        if (line.startsWith(QLatin1Char('+')))
            return QBrush(QColor(0xd8, 0xf5, 0xd8));
        if (line.startsWith(QLatin1Char('-')))
            return QBrush(QColor(0xfa, 0xdc, 0xdc));
        return {};
    case Qt::ForegroundRole:
        if (IsHeader(line))
            return {};
        if (line.startsWith(QLatin1Char('+')))
            return QBrush(QColor(0x0b, 0x5d, 0x0b));
        if (line.startsWith(QLatin1Char('-')))
            return QBrush(QColor(0x8b, 0x10, 0x10));
        if (line.startsWith(QLatin1String("@@")))
            return QBrush(QColor(0x1f, 0x4e, 0x9c));
        return {};
    case Qt::FontRole:
        return IsHeader(line) ? QVariant(header_font_) : QVariant();
    default:
        return {};
    }
}

void DiffLineModel::Clear() {
    beginResetModel();
    lines_.clear();
    lines_.shrink_to_fit();
    widest_columns_ = 0;
    endResetModel();
}

void DiffLineModel::Append(DiffLines lines) {
    if (lines.lines.isEmpty())
        return;
    // With 3 rows held and 2 added, the new rows are 3 to 4. An empty piece has returned above, as
    // its last row would lie before its first.
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.lines.size()) - 1);
    for (QString& line : lines.lines)
        lines_.push_back(std::move(line));
    // Set before the insertion ends, so that whoever is told of the new rows finds the width that
    // covers them.
    widest_columns_ = std::max(widest_columns_, lines.widest_columns);
    endInsertRows();
}

// A negative or too large last row means the last one held; the first row is not adjusted and must
// not be negative. Each line gets a line feed, the final one too, and an empty range gives an
// empty text.
QString DiffLineModel::Text(int first, int last) const {
    if (last < 0 || last >= rowCount())
        last = rowCount() - 1;
    qsizetype size = 0;
    for (int row = first; row <= last; ++row)
        size += Line(row).size() + 1;
    QString text;
    text.reserve(size);
    for (int row = first; row <= last; ++row) {
        text += Line(row);
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace vornel::app
