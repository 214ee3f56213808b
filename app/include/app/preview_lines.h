// The lines of a preview's diff as they arrive: a stream buffer on the
// preview's thread that hands on whole lines in large pieces, and the model
// that the preview window shows them from.  Appending is linear in the text
// and the view paints only the rows in sight, so a diff of any length is
// shown in time proportional to its size.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <streambuf>
#include <string>
#include <vector>

namespace vornel::app {

// Whole lines of a diff, without their line feeds, and how many columns the
// widest of them takes at most (a tab counted at its widest).
struct DiffLines {
    QStringList lines;
    int widest_columns = 0;
};

// Collects what is written into it and hands on each run of whole lines once
// it holds at least `piece_bytes` of them, at each flush, and at Finish.
// The bytes are read as the local 8-bit text, as the dialog reads paths, a
// line that is not such text as Latin-1, byte for byte; a line is never
// split between two pieces, so neither is a character.
class DiffLineBuffer : public std::streambuf {
public:
    using Sink = std::function<void(DiffLines lines)>;
    explicit DiffLineBuffer(Sink sink, std::size_t piece_bytes = 256 * 1024);

    // Hands on what is left, a last line without a line feed included.
    void Finish();
    // Bytes written so far.
    std::size_t Written() const { return written_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void HandOn(bool all);

    Sink sink_;
    std::size_t piece_bytes_;
    std::string pending_;
    std::size_t last_feed_ = std::string::npos; // in pending_
    std::size_t written_ = 0;
};

// The columns a line takes at most: a tab up to ten, a wide character two.
int LineColumns(const QString& line);

// The diff's lines, one row each.  The text is shown as it is; the colours
// follow the first characters of a line: added lines on green, removed lines
// on red, hunk lines blue, file headers bold.
class DiffLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The font of the file headers: the view's, in bold.
    void SetHeaderFont(const QFont& font) { header_font_ = font; }
    void Clear();
    void Append(DiffLines lines);
    const QString& Line(int row) const { return lines_[static_cast<std::size_t>(row)]; }
    int WidestColumns() const { return widest_columns_; }
    // Rows first to last joined by line feeds, each ended by one.
    QString Text(int first = 0, int last = -1) const;

private:
    std::vector<QString> lines_;
    int widest_columns_ = 0;
    QFont header_font_;
};

} // namespace vornel::app
