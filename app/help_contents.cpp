/*
 * Scans the sitemap for list, object and param tags in a single pass and ignores everything
 * between them. An object of type text/sitemap collects its params into one entry, and its closing
 * tag adds that entry to the innermost open list. A stack of list pointers turns the nesting of
 * the lists into the tree of children.
 */
#include "app/help_contents.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace vornel::app {
namespace {

// Going through HTML turns entities into characters: "A &amp; B" becomes "A & B".
QString Decoded(const QString& value) {
    return QTextDocumentFragment::fromHtml(value).toPlainText();
}

// The value of an attribute of a tag's text ("name=\"Local\" value=\"x\"").
QString Attribute(const QString& attributes, const QString& name) {
    static const QRegularExpression pair(
        QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    for (auto it = pair.globalMatch(attributes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).compare(name, Qt::CaseInsensitive) == 0) {
            // Only one of the three value forms takes part in a match, and the others have start
            // -1. Testing the start rather than the text lets an empty quoted value count as
            // found.
            for (int group = 2; group <= 4; ++group)
                if (match.capturedStart(group) >= 0)
                    return Decoded(match.captured(group));
        }
    }
    return {};
}

} // namespace

std::vector<HelpTopic> ParseHelpContents(const QByteArray& sitemap) {
    static const QRegularExpression tag(
        QStringLiteral(R"re(<\s*(/?)\s*(ul|object|param)\b([^>]*)>)re"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<HelpTopic> top;
    // The lists open now, outermost first; each new <UL> nests under the
    // last entry of the list around it.
    std::vector<std::vector<HelpTopic>*> lists;
    HelpTopic entry;
    bool in_entry = false;
    const QString text = QString::fromUtf8(sitemap);
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const bool closing = !match.captured(1).isEmpty();
        const QString name = match.captured(2).toLower();
        const QString attributes = match.captured(3);
        if (name == QLatin1String("ul")) {
            if (closing) {
                // A surplus closing tag is ignored.
                if (!lists.empty())
                    lists.pop_back();
            } else if (lists.empty()) {
                lists.push_back(&top);
            } else if (!lists.back()->empty()) {
                // After entry A has been added, an opening list makes A's children the target, so
                // a following entry B becomes a child of A.
                lists.push_back(&lists.back()->back().children);
            } else {
                // With no entry to nest under, the same list is pushed again, so that the matching
                // closing tag removes this level and not the outer one.
                lists.push_back(lists.back());
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                in_entry = Attribute(attributes, QStringLiteral("type"))
                               .compare("text/sitemap", Qt::CaseInsensitive) == 0;
                // Each opening object starts from a blank entry, so nothing carries over from an
                // object that was never closed.
                entry = HelpTopic{};
            } else if (in_entry) {
                in_entry = false;
                // The sitemap's own properties stand in an object outside every list.
                if (!lists.empty() && !entry.name.isEmpty())
                    lists.back()->push_back(std::move(entry));
            }
        } else if (in_entry && !closing) {
            const QString param = Attribute(attributes, QStringLiteral("name"));
            const QString value = Attribute(attributes, QStringLiteral("value"));
            if (param.compare("Name", Qt::CaseInsensitive) == 0)
                entry.name = value;
            else if (param.compare("Local", Qt::CaseInsensitive) == 0)
                entry.local = value;
        }
    }
    return top;
}

} // namespace vornel::app
