/*
 * Turns a sequence of begin, attribute, text and end calls into indented XML that goes to the save
 * file as it is produced. The stack of open names gives both the indentation and the end tags. Two
 * flags describe where the output stands: m_bStartTagOpen while a start tag still lacks its
 * closing bracket, and m_bAfterEnd when the last thing written was an end tag. Attributes must
 * therefore come before text or children. Strings pass through XmlEscape, while element and
 * attribute names do not.
 */
#include "lumcommon_source/LumXMLStreamWriter.h"

#include <cstdint>

#include "lumcommon_source/LumNumberText.h"

namespace
{
// Length of the valid UTF-8 sequence of a character XML allows that starts at text[i] (1 for
// the plain ASCII bytes), or 0 when the bytes there must be dropped.
size_t AllowedSequence(const std::string& text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
    size_t nLength = 0;
    uint32_t uiCode = 0;
    // The lead byte gives the length, and the mask keeps its payload bits. C0 and C1 could only
    // start overlong forms and F5 upwards only codes above 0x10FFFF, so they fall through to the
    // rejection.
    if (c >= 0xC2 && c <= 0xDF)
    {
        nLength = 2;
        uiCode = c & 0x1Fu;
    }
    else if (c >= 0xE0 && c <= 0xEF)
    {
        nLength = 3;
        uiCode = c & 0x0Fu;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        nLength = 4;
        uiCode = c & 0x07u;
    }
    else
    {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before the loop reads its remaining
    // bytes.
    if (i + nLength > text.size())
        return 0;
    for (size_t k = 1; k < nLength; ++k)
    {
        const unsigned char cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
        uiCode = (uiCode << 6) | (cc & 0x3Fu);
    }
    // Indexed by sequence length: the smallest code that needs that many bytes. E0 80 80 decodes
    // to 0, below 0x800, and is refused as overlong.
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    const bool bOverlong = uiCode < kSmallest[nLength];
    const bool bForbidden = (uiCode >= 0xD800 && uiCode <= 0xDFFF) || uiCode == 0xFFFE || uiCode == 0xFFFF ||
                            uiCode > 0x10FFFF;
    return bOverlong || bForbidden ? 0 : nLength;
}

// True for bytes that can be copied without further checks. Tab and line breaks are not plain, but
// AllowedSequence still keeps them.
bool IsPlain(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80 && c != '&' && c != '<' && c != '>' && c != '\'' && c != '"';
}
}  // namespace

std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        switch (c)
        {
        case '&': out += "&amp;"; ++i; continue;
        case '<': out += "&lt;"; ++i; continue;
        case '>': out += "&gt;"; ++i; continue;
        case '\'': out += "&apos;"; ++i; continue;
        case '"': out += "&quot;"; ++i; continue;
        default: break;
        }
        if (IsPlain(c))
        {
            out += c;
            ++i;
            continue;
        }
        const size_t nLength = AllowedSequence(text, i);
        if (nLength == 0)
        {
            // Just one byte is skipped, so the scan resumes at the next one, which may be valid:
            // E2 followed by 'A' loses E2 and keeps 'A'.
            ++i;  // dropped
            continue;
        }
        out.append(text, i, nLength);
        i += nLength;
    }
    return out;
}

LumXMLStreamWriter::~LumXMLStreamWriter()
{
    // The result is lost here; a caller that must know whether the file was written calls CloseAll
    // itself.
    CloseAll();
}

bool LumXMLStreamWriter::Open(const std::string& path, const std::string& comment, bool bNoDeclaration)
{
    // Must precede the resets, because ending the previous file's elements needs its name stack
    // and flags.
    CloseAll();
    m_sError.clear();
    m_bStartTagOpen = false;
    m_bAfterEnd = false;
    m_vecOpen.clear();
    if (!m_file.Open(path))
    {
        m_sError = m_file.GetError();
        return false;
    }
    if (!bNoDeclaration)
        Put("<?xml version=\"1.0\"?>\n");
    if (!comment.empty())
    {
        // "--" may not appear inside a comment.
        std::string body = XmlEscape(comment);
        // The search resumes at the same position, so longer runs are split too: "---" becomes "-
        // --" and then "- - -".
        for (size_t i = body.find("--"); i != std::string::npos; i = body.find("--", i))
            body.insert(i + 1, " ");
        Put("<!-- " + body + " -->\n");
    }
    return true;
}

void LumXMLStreamWriter::Put(const std::string& text)
{
    m_file.Write(text.data(), text.size());
}

void LumXMLStreamWriter::PutTabs(size_t nCount)
{
    Put(std::string(nCount, '\t'));
}

void LumXMLStreamWriter::BeginElement(const std::string& name)
{
    if (!IsOpen())
        return;
    if (m_bStartTagOpen)
        Put(">\n");
    // The name is pushed only afterwards, so the stack size is the number of enclosing elements:
    // no tab for the root, one for its children.
    PutTabs(m_vecOpen.size());
    Put("<" + name);
    m_vecOpen.push_back(name);
    m_bStartTagOpen = true;
    m_bAfterEnd = false;
}

void LumXMLStreamWriter::WriteAttributeFloat(const std::string& name, float fValue)
{
    if (IsOpen())
        Put(" " + name + "=\"" + LumPrintG(static_cast<double>(fValue)) + "\"");
}

void LumXMLStreamWriter::WriteAttributeInt(const std::string& name, int nValue)
{
    if (IsOpen())
        Put(" " + name + "=\"" + LumPrintInt(nValue) + "\"");
}

void LumXMLStreamWriter::WriteAttributeString(const std::string& name, const std::string& value)
{
    if (IsOpen())
        Put(" " + name + "=\"" + XmlEscape(value) + "\"");
}

void LumXMLStreamWriter::WriteText(const std::string& text)
{
    if (!IsOpen())
        return;
    if (m_bStartTagOpen)
    {
        // Clearing the flag makes even an empty text count as content, so the element ends as
        // <a></a> and not as <a />.
        Put(">");
        m_bStartTagOpen = false;
    }
    // Number lists are long and need no escaping: written as they stand.
    for (const char c : text)
        if (!IsPlain(c))
        {
            Put(XmlEscape(text));
            return;
        }
    Put(text);
}

void LumXMLStreamWriter::EndElement()
{
    if (!IsOpen() || m_vecOpen.empty())
        return;
    if (m_bStartTagOpen)
        Put(" />\n");
    else
    {
        // After a child's end tag the output is at the start of a line and needs indentation;
        // after text the end tag continues the same line. The element is still on the stack, hence
        // the minus one.
        if (m_bAfterEnd)
            PutTabs(m_vecOpen.size() - 1);
        Put("</" + m_vecOpen.back() + ">\n");
    }
    m_vecOpen.pop_back();
    m_bStartTagOpen = false;
    m_bAfterEnd = true;
}

void LumXMLStreamWriter::WriteElement(const std::string& name, const std::string& text)
{
    BeginElement(name);
    WriteText(text);
    EndElement();
}

void LumXMLStreamWriter::Discard()
{
    m_file.Discard();
    // With the names forgotten and the file dropped, a later CloseAll, including the destructor's,
    // has nothing to finish.
    m_vecOpen.clear();
    m_bStartTagOpen = false;
    m_bAfterEnd = false;
}

bool LumXMLStreamWriter::CloseAll()
{
    if (!IsOpen())
        return false;
    // Each EndElement pops one name while the file is open, so the loop ends with every tag closed
    // before the commit.
    while (!m_vecOpen.empty())
        EndElement();
    m_bAfterEnd = false;
    if (!m_file.Commit())
    {
        m_sError = m_file.GetError();
        return false;
    }
    return true;
}
