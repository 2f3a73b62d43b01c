#pragma once
// Reads a text file line by line and splits the current line into words (the line-based mesh
// text format and Wavefront OBJ files). Words are separated by tabs, line ends and commas, and
// optionally by blanks; a word may optionally be a double-quoted string that keeps its blanks.
// Carriage returns are read as blanks, so CR LF files give the words of LF files when blanks
// separate.
//
// Words longer than kMaxWord characters are cut with "<warning> Max word size of 1024
// reached"; the rest of a plain word is the next word. A quoted string without its closing
// quote gives a warning naming the line. Warnings go through LumSysApp::PrintMessage; nothing
// else is reported. One scanner belongs to one thread.
#include <cstdio>
#include <vector>

class LumTextScanner
{
public:
    static constexpr int kMaxWord = 1024;
    // A longer line is split there (its rest is the next line), with a warning.
    static constexpr size_t kMaxLine = size_t(64) << 20;

    LumTextScanner();
    LumTextScanner(const LumTextScanner&) = delete;
    LumTextScanner& operator=(const LumTextScanner&) = delete;
    // Closes the file.
    virtual ~LumTextScanner();

    // Closes an open file and opens pszPath for reading. False for a null or empty path or a
    // file that cannot be opened. The options keep their values.
    bool Open(const char* pszPath);
    // True when a file was open and closed without error.
    bool Close();

    // The next line with its line feed (the last line may have none), zero-terminated, or null
    // at the end of the file or without a file. Valid until the next ReadLine or Open.
    char* ReadLine();
    // The next word of the current line (possibly empty, ""), or null when the line has no text
    // left; the caller then reads the next line. bNextLine is not used (callers pass false).
    // The word is valid until the next call.
    char* NextWord(bool bNextLine = false);

    // Kept for the readers that set it; it does not change the words.
    void SetOption1(bool bFlag) { m_bOption1 = bFlag; }
    // Blanks separate words when set (off at first).
    void SetOption2(bool bFlag) { m_bBlankSeparates = bFlag; }
    // A word beginning with a double quote is read as a quoted string when set (off at first).
    void SetOption3(bool bFlag) { m_bQuotedStrings = bFlag; }

    // Lines read since Open.
    int GetLineNumber() const { return m_nLineNumber; }

private:
    bool IsSpaceSeparator(char c) const;
    // Refills the read buffer; false at the end of the file or on a read error.
    bool Refill();

    FILE* m_pFile = nullptr;
    char m_readBuffer[4096];
    size_t m_nReadCount = 0;
    size_t m_nReadPos = 0;
    std::vector<char> m_vecLine;
    char* m_pCurrentLinePos = nullptr;
    int m_nLineNumber = 0;
    char m_word[kMaxWord + 1];
    bool m_bCommaSeparates = true;
    bool m_bBlankSeparates = false;
    bool m_bQuotedStrings = false;
    bool m_bOption1 = false;
};
