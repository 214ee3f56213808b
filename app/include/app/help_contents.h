// The table of contents of a compiled help file: the sitemap (.hhc) that the
// help compiler keeps in the archive, nested lists of topics each with a name
// and the page it opens.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace vornel::app {

struct HelpTopic {
    QString name;
    QString local; // the page inside the archive, as written ("Renumber.htm")
    std::vector<HelpTopic> children;
};

// The topics of a sitemap, in order; each <UL> inside an entry's list nests
// its entries under the entry before it.  Text that is no sitemap gives none.
std::vector<HelpTopic> ParseHelpContents(const QByteArray& sitemap);

} // namespace vornel::app
