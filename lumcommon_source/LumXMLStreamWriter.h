#pragma once
// Writes an XML file element by element, straight to the file, without a document in memory
// (the large mesh exports). Layout: the declaration line, an optional comment line, each start
// tag on its own line indented with one tab per enclosing element, attributes on the start-tag
// line, " />" for an element without content, text elements on one line, end tags of elements
// with children on their own line at the start tag's indentation.
//
// The file is written beside its target and put in place by CloseAll (or dropped by Discard),
// so a previous file survives a failed export. Every operation does nothing while no file is open. Numbers are
// written in the C form whatever the locale. One writer belongs to one thread.
#include <string>
#include <vector>

#include "lumcommon_source/LumSaveFile.h"

// The text with & < > ' " replaced by their entity references, and without what XML 1.0 does
// not allow in a document: control bytes other than tab, line feed and carriage return, bytes
// that are not part of a valid UTF-8 sequence, surrogates and U+FFFE, U+FFFF. Other bytes are
// unchanged, so the written file always parses.
std::string XmlEscape(const std::string& text);

class LumXMLStreamWriter
{
public:
    LumXMLStreamWriter() = default;
    LumXMLStreamWriter(const LumXMLStreamWriter&) = delete;
    LumXMLStreamWriter& operator=(const LumXMLStreamWriter&) = delete;
    // CloseAll.
    ~LumXMLStreamWriter();

    // Ends and closes the current file (CloseAll), then starts writing path: the declaration
    // line unless bNoDeclaration, then "<!-- comment -->" (escaped) when comment is not empty.
    // False, and the writer closed, when the file cannot be created.
    bool Open(const std::string& path, const std::string& comment, bool bNoDeclaration);
    bool IsOpen() const { return m_file.IsOpen(); }

    // Closes an open start tag, then writes "<name" on a new line at the current depth.
    // The name is written as given (not escaped).
    void BeginElement(const std::string& name);
    // Attributes of the element just begun: name="value" (strings escaped, floats "%g",
    // integers "%d"). They are written where the output stands; call them right after
    // BeginElement.
    void WriteAttributeFloat(const std::string& name, float fValue);
    void WriteAttributeInt(const std::string& name, int nValue);
    void WriteAttributeString(const std::string& name, const std::string& value);
    // Closes an open start tag with ">" and writes the escaped text. Called again, it appends
    // to the same element: a long text may be written in pieces (split between characters).
    void WriteText(const std::string& text);
    // Ends the innermost open element (" />" when it has no content); nothing when none is open.
    void EndElement();
    // BeginElement, WriteText, EndElement: one line.
    void WriteElement(const std::string& name, const std::string& text);

    // Ends every open element, innermost first, and puts the file in place. True when
    // everything was written; false when no file was open or any write failed (a full disk):
    // the previous file at the path is then unchanged.
    bool CloseAll();
    // Drops the file: the elements still open are forgotten, the temporary file is removed and
    // the target stays as it was (a failed or cancelled export). Nothing when no file is open.
    void Discard();
    // Why the last Open or CloseAll failed ("" when nothing failed).
    const std::string& GetLastError() const { return m_sError; }
    // The file of the next Open is put in place with the group's others (LumSaveFile::JoinGroup).
    void JoinGroup(LumSaveFileGroup* pGroup) { m_file.JoinGroup(pGroup); }

private:
    void Put(const std::string& text);
    void PutTabs(size_t nCount);

    LumSaveFile m_file;
    bool m_bStartTagOpen = false;
    bool m_bAfterEnd = false;
    std::vector<std::string> m_vecOpen;  // names of open elements, innermost last
    std::string m_sError;
};
