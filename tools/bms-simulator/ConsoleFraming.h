#pragma once

#include <string>
#include <vector>

// How a firmware frames its console text: which line ends it sends, which
// prompt it shows, and whether long listings stop at a pager.
class ConsoleFraming
{
public:
    enum class LineEnds { CrLf, CrCrLf, LfCr, CrLfCr, Mixed };
    static constexpr const char* Pager = "Press [Enter] to be continued,other key to exit";

    // "crlf", "crcrlf", "lfcr", "crlfcr" or "mixed"; false for another name.
    bool setLineEnds(const std::string& name);
    void setDebugPrompt(bool debug) { m_debugPrompt = debug; }
    // Lines per page of every listing; 0 sends every listing whole. Unset,
    // only the listings that page on the real consoles do, after ListingPage lines.
    void setPageLines(int lines) { m_pageLines = lines; }
    static constexpr int ListingPage = 30;

    std::string prompt() const { return m_debugPrompt ? "pylon_debug>" : "pylon>"; }

    // A reply written with CR LF line ends and ending in the prompt, as this
    // firmware sends it: one text per page, the pager line ending each page
    // but the last. `pagesByItself`: the real console pages this listing.
    std::vector<std::string> frame(const std::string& crlfReply, bool pagesByItself = false) const;
    // Sent when Enter was pressed at the pager: the pager line wiped out.
    std::string wipe() const;
    // Sent when another key ended a listing.
    std::string endOfListing() const;

private:
    std::string lineEnd(const std::vector<std::string>& lines, size_t index) const;

    LineEnds m_lineEnds = LineEnds::CrLf;
    bool m_debugPrompt = false;
    int m_pageLines = -1;
};
