#pragma once
// The one reader and writer of XML: a DOM document with a cursor, a root and an optional
// bookmark; typed reads and writes of child elements and attributes at the cursor; Base64
// byte arrays; files that are plain or gzip-compressed; compressed in-memory snapshots in Qt's
// qCompress format (4-byte big-endian length, then a zlib stream).
//
// Failures are answered with results only (false, the caller's default, null); nothing goes to
// the message sink. GetLastError says why the last load or save failed, for the caller to
// report. Numbers are written and read in the C form ("%d", "%g", point as decimal separator)
// whatever the process locale.
//
// Thread safety: an object belongs to one thread at a time; objects are independent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lumcommon_source/LumBase64.h"

class LumXMLInterfaceDef;

// The name of an element or attribute to look up: a literal or a std::string, taken without a
// copy. It points into the caller's text, so it lives no longer than the call it is passed to.
class LumXMLName
{
public:
    LumXMLName(const char* pszName) : m_pszName(pszName) {}
    LumXMLName(const std::string& name) : m_pszName(name.c_str()) {}
    const char* c_str() const { return m_pszName; }

private:
    const char* m_pszName;
};

// The names of children to look up in one walk (FindChildTexts, FindChildren), made once for
// many walks: it points at the caller's names, which outlive it (literals, usually a static
// list). A name listed more than once is noted here, so that each of its listings gets the
// same child, the first of that name.
class LumXMLChildNames
{
public:
    struct SListing
    {
        const char* m_pszName;
        char m_cFirst;       // the name's first letter
        uint32_t m_nLength;  // the name's length
        size_t m_nFirst;     // the first listing of the same name (this one's index when unrepeated)
    };
    LumXMLChildNames(const char* const* apszNames, size_t nCount);
    size_t size() const { return m_vListings.size(); }
    const SListing& operator[](size_t k) const { return m_vListings[k]; }
    // The number of different names.
    size_t DistinctCount() const { return m_nDistinct; }

private:
    std::vector<SListing> m_vListings;
    size_t m_nDistinct = 0;
};

// A read-only handle on one node of a loaded document, for reading many small elements in one
// walk: no cursor moves and no copies (GetCursorView gives the cursor's). It walks the nodes
// as the cursor does (an element's text is a node without a name). It is valid while the
// document is unchanged; a null handle answers null, "" and false. Readers of one document
// may use handles on several threads at once.
class LumXMLNodeView
{
public:
    LumXMLNodeView() = default;
    explicit operator bool() const { return m_pNode != nullptr; }
    // The first child node and the next node after this one, as GoToFirstChild and
    // GoToNextSibling move; null when there is none.
    LumXMLNodeView FirstChild() const;
    LumXMLNodeView NextSibling() const;
    // The node's name, "" for a text node (as GetElementName answers).
    const char* Name() const;
    // The first text (or CDATA) child, "" when there is none: what ReadChild... read.
    const char* Text() const;
    // The attribute's value, or null when the element has no attribute of that name.
    const char* Attribute(const char* pszName) const;
    // LumMasterXMLInterface::FindChildTexts over this element's children; quickest when the
    // children come in the order of the names.
    void FindChildTexts(const LumXMLChildNames& names, const char** apszTexts) const;
    // The same walk for the children themselves: aChildren[k] becomes the first child element
    // named names[k], or null when there is none (names.size() entries).
    void FindChildren(const LumXMLChildNames& names, LumXMLNodeView* aChildren) const;

private:
    friend class LumMasterXMLInterface;
    explicit LumXMLNodeView(void* pNode) : m_pNode(pNode) {}
    void* m_pNode = nullptr;
};

// Base class: owns the private implementation and deletes it.
class LumXMLInterface
{
public:
    LumXMLInterface(const LumXMLInterface&) = delete;
    LumXMLInterface& operator=(const LumXMLInterface&) = delete;
    virtual ~LumXMLInterface();

protected:
    explicit LumXMLInterface(LumXMLInterfaceDef* pDef);
    LumXMLInterfaceDef* m_pDef;
};

class LumMasterXMLInterface : public LumXMLInterface
{
public:
    // The largest text a load accepts by default (after decompression): 1 GiB.
    static constexpr size_t kDefaultMaxTextBytes = size_t(1) << 30;

    // No document.
    LumMasterXMLInterface();

    // --- documents and files ---
    // Discards any document and makes a new one: an optional comment line (when comment is not
    // empty), then the root element rootName; root and cursor on it, no bookmark.
    void NewDocument(const std::string& rootName, const std::string& comment = std::string());
    // Discards any document and loads a plain or gzip-compressed XML file. A model file's
    // binary tail, which begins with "VRT 06.0.0" after the root element, is dropped. False
    // (and no document) when the file cannot be opened or read, its gzip data is truncated or
    // corrupt, it is larger than the limit, it is empty or does not parse, or it holds no
    // element. On success root and cursor are the root element.
    bool LoadFile(const std::string& path);
    // Discards any document and parses text (up to its first zero byte). A text without any
    // element (an empty one) loads as true with no document (IsValid false); false when the
    // text does not parse.
    bool LoadFromString(const std::string& text);
    // Discards any document and loads a snapshot made by SaveToCompressedBuffer (or qCompress).
    // False, no document, for a null or empty buffer, corrupt or truncated data, more than the
    // limit when uncompressed, text that does not parse or holds no element.
    bool LoadFromCompressedBuffer(const void* pData, size_t nBytes);
    // Writes the document (declaration line, tab indentation, UTF-8), gzip-compressed when
    // bCompress. The file is replaced only when everything was written: on any failure (no
    // document, cannot create, write error such as a full disk) the result is false and the
    // previous file is untouched.
    bool SaveFile(const std::string& path, bool bCompress);
    // For a large document built to be saved compressed, called when it holds its root (with
    // attributes, after optional comments) and nothing else: from here on the document is not
    // built but written as the text SaveFile gives, which is deflated on a worker thread as
    // it grows (once it is large), so SaveFile has little left to do. The file's bytes are the
    // same as without it. Writes may still go anywhere, and reads answer as usual: whatever
    // needs text already written (a read of a child that may be there, an attribute on an
    // element with children, a child of an element the writes have left, the first child of
    // an element with children) makes the document from the text first, and everything goes
    // on as without the call. Ended by Clear, NewDocument, the loads and destruction; nothing
    // without a document or for a document that holds more.
    void BeginCompressedSave();
    // True from BeginCompressedSave until the document is made from the text or ended.
    bool IsCompressingAhead() const;
    // The document's text compressed in qCompress format, in a new[] array owned by the caller
    // (delete[]), with nBytesOut set to its size; without a document the text is the
    // declaration line alone. Null (nBytesOut 0) when compression fails.
    unsigned char* SaveToCompressedBuffer(size_t& nBytesOut);
    // Discards the document; cursor, root and bookmark become null.
    void Clear();
    // True when a document is present.
    bool IsValid() const;

    // Why the last failed load, save or ReadChildBinary failed; loads and saves clear it when
    // they succeed.
    const std::string& GetLastError() const;
    // Upper bound of a load's text in bytes after decompression (kDefaultMaxTextBytes at
    // first); for callers that know a smaller bound.
    void SetMaxTextBytes(size_t nBytes);

    // --- cursor and bookmark ---
    // The top is the bookmark when one is set, else the root.
    bool GoToTop();
    // To the parent node; false (cursor unchanged) at the top, at the root or without document.
    bool GoToParent();
    // To the first child node of any kind (an element's text is a child node too).
    bool GoToFirstChild();
    bool GoToNextSibling();
    // To the first element directly under the cursor with exactly this name.
    bool GoToChild(LumXMLName name);
    // Back to a node of this document that the cursor's views led to (GetCursorView and the
    // views' own walks, while the document is unchanged), as if the cursor had walked there.
    // False (cursor unchanged) for a null view and without a document.
    bool GoToView(const LumXMLNodeView& node);
    // Appends an element as the cursor's last child and moves into it. False without a
    // document, for an empty name, or when the cursor is not an element.
    bool AddChild(LumXMLName name);
    // Remembers the cursor unless a bookmark is already set.
    void SetBookmark();
    // Moves the cursor to the bookmark and clears it (nothing when none is set).
    void ReturnToBookmark();
    std::string GetTopName() const;
    // Name of the cursor node ("" for text nodes and without a document).
    std::string GetElementName() const;
    // True when the cursor is an element of exactly this name (as GetElementName() == name).
    bool IsElementNamed(const char* pszName) const;
    // First text (or CDATA) child of the cursor, or the cursor's own text when it is a text node.
    std::string GetElementText() const;

    // --- readers of one document on several threads ---
    // The cursor's node as a key, valid while the document lives; null without a document.
    const void* GetCursorNode() const;
    // Discards any document and makes this object a reader of the node pNode (a GetCursorNode
    // key of another object): root and cursor on it, its siblings out of reach. Writes fail.
    // The object that holds the document must outlive the reader and stay unchanged while it
    // reads; readers of one document may read at the same time on different threads.
    void ViewNode(const void* pNode);
    // The cursor's node (null without a document).
    LumXMLNodeView GetCursorView() const;

    // --- reads at the cursor: the default when there is no document or no such item ---
    // A child present without text gives false, 0 or "" (not the default).
    bool ReadChildBool(LumXMLName name, bool bDefault) const;     // "true", any case
    int ReadChildInt(LumXMLName name, int nDefault) const;        // leading decimal number
    float ReadChildFloat(LumXMLName name, float fDefault) const;  // leading number
    double ReadChildDouble(LumXMLName name, double dDefault) const;
    std::string ReadChildString(LumXMLName name, const std::string& sDefault) const;
    bool ReadAttributeBool(LumXMLName name, bool bDefault) const;
    int ReadAttributeInt(LumXMLName name, int nDefault) const;
    float ReadAttributeFloat(LumXMLName name, float fDefault) const;
    std::string ReadAttributeString(LumXMLName name, const std::string& sDefault) const;
    // One pass over the cursor's children for several names, where each ReadChild... call
    // searches them again: apszTexts[k] becomes the text of the first child named names[k]
    // ("" when it has none), or null when there is none (all null without a document); there
    // are names.size() entries. The texts live as long as the document is unchanged. Read them
    // with the Text... functions.
    void FindChildTexts(const LumXMLChildNames& names, const char** apszTexts) const;
    // What ReadChildBool, ...Int, ...Float and ...Double answer for a child of this text (null:
    // no such child).
    static bool TextBool(const char* pszText, bool bDefault);
    static int TextInt(const char* pszText, int nDefault);
    static float TextFloat(const char* pszText, float fDefault);
    static double TextDouble(const char* pszText, double dDefault);
    // Decodes the child's Base64 text into exactly nSize bytes (see DecodeBase64). False when
    // there is no document, no such child, its text is missing or empty, too short for nSize
    // bytes, or holds a character outside the alphabet (GetLastError then says which).
    bool ReadChildBinary(const std::string& name, void* pBuffer, size_t nSize);

    // --- writes at the cursor: always appended, in call order; the cursor stays ---
    // False without a document, for an empty name, or when the cursor is not an element.
    bool WriteChildBool(LumXMLName name, bool bValue);
    bool WriteChildInt(LumXMLName name, int nValue);              // "%d"
    // Reals in the shortest text that reads back to the same bits (LumPrintFloatExact and
    // LumPrintRealExact), so a value saved and read again is the value that was saved.
    bool WriteChildFloat(LumXMLName name, float fValue);
    bool WriteChildDouble(LumXMLName name, double dValue);
    bool WriteChildString(LumXMLName name, const std::string& value);
    // The Base64 encoding of nCount bytes; zero bytes give an element without text.
    bool WriteChildBinary(LumXMLName name, const void* pData, size_t nCount);
    bool WriteAttributeBool(LumXMLName name, bool bValue);
    bool WriteAttributeInt(LumXMLName name, int nValue);
    bool WriteAttributeFloat(LumXMLName name, float fValue);
    bool WriteAttributeString(LumXMLName name, const std::string& value);

private:
    LumXMLInterfaceDef& Def() const { return *m_pDef; }
};
