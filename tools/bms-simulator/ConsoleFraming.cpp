/*
 * Turns a reply written with CR LF line ends into the text the chosen firmware style sends.
 * frame() splits the reply into lines, swaps in the current prompt, gives each line the end that
 * lineEnd() picks and cuts the result into pages. While a listing waits at the pager, wipe() goes
 * in front of the next page, or endOfListing() stands in for the pages not sent. Only the settings
 * are kept between calls.
 */
#include "ConsoleFraming.h"

namespace {
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // An empty text still gives one empty entry, so back() in frame() is valid.
    lines.push_back(text.substr(start)); // the prompt, without line end
    return lines;
}
} // namespace

bool ConsoleFraming::setLineEnds(const std::string& name)
{
    const std::pair<const char*, LineEnds> names[] = {{"crlf", LineEnds::CrLf},
                                                      {"crcrlf", LineEnds::CrCrLf},
                                                      {"lfcr", LineEnds::LfCr},
                                                      {"crlfcr", LineEnds::CrLfCr},
                                                      {"mixed", LineEnds::Mixed}};
    for (const auto& [text, style] : names) {
        if (name == text) {
            m_lineEnds = style;
            return true;
        }
    }
    return false;
}

std::string ConsoleFraming::lineEnd(const std::vector<std::string>& lines, size_t index) const
{
    switch (m_lineEnds) {
    case LineEnds::CrLf:
        return "\r\n";
    case LineEnds::CrCrLf:
        return "\r\r\n";
    case LineEnds::LfCr:
        return "\n\r";
    case LineEnds::CrLfCr:
        return "\r\n\r";
    case LineEnds::Mixed:
        break;
    }
    // As captures show: the echo ends in LF CR, table rows in CR CR LF, the
    // lines around the terminator in CR LF CR.
    if (index == 0)
        return "\n\r";
    // The size check comes first, because the last line has no successor to look at.
    const bool beforeTerminator = index + 1 < lines.size() && lines[index + 1] == "$$";
    if (lines[index] == "$$" || beforeTerminator)
        return "\r\n\r";
    return lines[index].empty() ? "\r\n" : "\r\r\n";
}

std::vector<std::string> ConsoleFraming::frame(const std::string& crlfReply, bool pagesByItself) const
{
    // A negative m_pageLines means unset and leaves the choice to pagesByItself; a set 0 turns
    // paging off even for those listings.
    const int pageLines = m_pageLines >= 0 ? m_pageLines : pagesByItself ? ListingPage : 0;
    std::vector<std::string> lines = splitLines(crlfReply);
    lines.back() = lines.back() == "pylon>" ? prompt() : lines.back();
    std::vector<std::string> pages(1);
    int onPage = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // The terminator never opens a page. With 30 lines a page, a "$$" in 31st place joins the
        // full page and lifts onPage to 31, so the blank line after it stays there too.
        if (pageLines > 0 && onPage == pageLines && lines[i] != "$$") {
            pages.back() += Pager;
            pages.emplace_back();
            onPage = 0;
        }
        pages.back() += lines[i] + lineEnd(lines, i);
        ++onPage;
    }
    pages.back() += lines.back();
    return pages;
}

std::string ConsoleFraming::wipe() const
{
    // The blanks cover all 47 characters of the pager line, and the second CR puts the next text
    // at the line's start.
    return "\r" + std::string(std::char_traits<char>::length(Pager), ' ') + "\r";
}

std::string ConsoleFraming::endOfListing() const
{
    const std::vector<std::string> lines = {"", "$$", "", prompt()};
    std::string out;
    // Passing i + 1 keeps the first blank line from getting the line end of an echo, which index 0
    // stands for.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        out += lines[i] + lineEnd(lines, i + 1);
    return out + prompt();
}
