/*
 * Turns a text file into lines and words through three buffers: Refill reads blocks of up to 4096
 * bytes, ReadLine gathers one line from them, and NextWord copies one word at a time out of that
 * line. Callers use Open, then ReadLine, then NextWord until it gives null, then ReadLine again.
 * ReadLine and NextWord share the current position, which ReadLine sets to the line's start and
 * NextWord moves on.
 */
#include "lumcommon_source/LumTextScanner.h"

#include <cstring>

#include "lumcommon_source/LumRegularFile.h"
#include "lumcommon_source/LumSysApp.h"

LumTextScanner::LumTextScanner() : m_vecLine(1024, '\0')
{
    m_word[0] = 0;
}

LumTextScanner::~LumTextScanner()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
}

bool LumTextScanner::Open(const char* pszPath)
{
    std::memset(m_vecLine.data(), 0, std::min<size_t>(1024, m_vecLine.size()));
    if (pszPath == nullptr || *pszPath == 0)
        return false;
    // A null or empty path has already returned, with an earlier file still open; from here on
    // that file is closed even if the new one fails to open.
    if (m_pFile != nullptr)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_pFile = LumOpenRegularFile(pszPath, "r");
    if (m_pFile == nullptr)
        return false;
    // Bytes left over from an earlier file would otherwise be served as the new file's first line.
    m_nReadCount = m_nReadPos = 0;
    m_nLineNumber = 0;
    m_pCurrentLinePos = nullptr;
    return true;
}

bool LumTextScanner::Close()
{
    if (m_pFile == nullptr)
        return false;
    const bool bOk = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    m_pCurrentLinePos = nullptr;
    return bOk;
}

bool LumTextScanner::Refill()
{
    m_nReadPos = 0;
    m_nReadCount = std::fread(m_readBuffer, 1, sizeof(m_readBuffer), m_pFile);
    for (size_t i = 0; i < m_nReadCount; ++i)
        if (m_readBuffer[i] == '\r')
            m_readBuffer[i] = ' ';
    return m_nReadCount > 0;
}

char* LumTextScanner::ReadLine()
{
    if (m_pFile == nullptr)
        return nullptr;
    size_t nLength = 0;
    for (;;)
    {
        if (m_nReadPos >= m_nReadCount && !Refill())
        {
            if (nLength == 0)
                return nullptr;
            break;
        }
        // Room for this byte and the terminating zero.
        if (nLength + 2 > m_vecLine.size())
        {
            if (m_vecLine.size() >= kMaxLine)
            {
                LumSysApp::PrintMessage("<warning> Line %d is longer than %zu bytes and was split\n",
                                        m_nLineNumber + 1, kMaxLine);
                break;
            }
            // With 1024 bytes, 1023 characters fit beside the terminating zero; the next one
            // doubles the buffer to 2048.
            m_vecLine.resize(m_vecLine.size() * 2);
        }
        const char c = m_readBuffer[m_nReadPos++];
        m_vecLine[nLength++] = c;
        if (c == '\n' || c == '\0')
            break;
    }
    m_vecLine[nLength] = 0;
    ++m_nLineNumber;
    // Taken after the loop, since a resize may have moved the buffer.
    m_pCurrentLinePos = m_vecLine.data();
    return m_pCurrentLinePos;
}

bool LumTextScanner::IsSpaceSeparator(char c) const
{
    return c == '\t' || c == '\n' || c == '\r' || (c == ' ' && m_bBlankSeparates);
}

char* LumTextScanner::NextWord(bool /*bNextLine*/)
{
    char* p = m_pCurrentLinePos;
    if (p == nullptr || *p == 0)
        return nullptr;
    m_word[0] = 0;
    if (p == m_vecLine.data() && *p == ',' && m_bCommaSeparates)
    {
        m_pCurrentLinePos = p + 1;
        return m_word;
    }

    // At most one comma is passed here per call, so a second one ends an empty word: "a,,b" gives
    // "a", "", "b".
    bool bCommaSkipped = false;
    for (;;)
    {
        if (IsSpaceSeparator(*p))
            ++p;
        else if (*p == ',' && m_bCommaSeparates && !bCommaSkipped)
        {
            bCommaSkipped = true;
            ++p;
        }
        else
            break;
    }
    // A line of only a line feed gives one empty word here, and null on the next call.
    if (*p == 0)
    {
        m_pCurrentLinePos = p;
        return m_word;
    }

    int n = 0;
    if (m_bQuotedStrings && *p == '"')
    {
        ++p;
        while (n < kMaxWord && *p != '"' && *p != '\n' && *p != 0)
            m_word[n++] = *p++;
        m_word[n] = 0;
        if (n == kMaxWord)
            LumSysApp::PrintMessage("<warning> Max word size of %d reached\n", kMaxWord);
        if (*p == '\n' || *p == 0)
            LumSysApp::PrintMessage("<warning> string \"%s\" on line %d missing closing double quotes\n", m_word,
                                    m_nLineNumber);
        else
            ++p;  // the closing quote, or the first character past the cut
    }
    else
    {
        while (n < kMaxWord && *p != '\t' && *p != '\n' && *p != '\r' && *p != 0 &&
               !(*p == ',' && m_bCommaSeparates) && !(*p == ' ' && m_bBlankSeparates))
            m_word[n++] = *p++;
        m_word[n] = 0;
        if (n == kMaxWord)
            LumSysApp::PrintMessage("<warning> Max word size of %d reached\n", kMaxWord);
    }

    // Passing the line feed now lets the call after the last word give null instead of an extra
    // empty word.
    while (IsSpaceSeparator(*p))
        ++p;
    m_pCurrentLinePos = p;
    return m_word;
}
