#include "lumcommon_source/LumXMLStreamWriter.h"

#include "lumcommon_source/LumNumberText.h"

std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

LumXMLStreamWriter::~LumXMLStreamWriter()
{
    CloseAll();
}

bool LumXMLStreamWriter::Open(const std::string& path, const std::string& comment, bool bNoDeclaration)
{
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
        Put(">");
        m_bStartTagOpen = false;
    }
    Put(XmlEscape(text));
}

void LumXMLStreamWriter::EndElement()
{
    if (!IsOpen() || m_vecOpen.empty())
        return;
    if (m_bStartTagOpen)
        Put(" />\n");
    else
    {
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

bool LumXMLStreamWriter::CloseAll()
{
    if (!IsOpen())
        return false;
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
