// The web version of a help document: one page a topic (the contents topic
// as index.html), the keyword index (keywords.html) and the style sheet.
// Pictures are the screenshots of docs/screens/, NAME.png beside the
// bitmap the help file holds.
#ifndef TARN_TOOLS_HELPC_HTML_WRITER_H
#define TARN_TOOLS_HELPC_HTML_WRITER_H

#include <map>
#include <string>

#include "help_source.h"

namespace tarn::helpc {

// The pages by file name, with their text (UTF-8).
std::map<std::string, std::string> BuildHtmlPages(const HelpDocument &document, const std::string &pictureFolder);

// The page file name of a topic.
std::string PageName(const HelpDocument &document, const std::string &topic);

}  // namespace tarn::helpc

#endif
