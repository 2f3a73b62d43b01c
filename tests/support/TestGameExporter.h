#pragma once
// A game engine for the tests: files itself in the game registry under its extension and writes
// through the OBJ writer. A file name listed in m_setFailing is written and then refused, as an
// engine whose writer fails at the end would (the export must leave no file of it).
#include <set>
#include <string>

#include "dadedor/exporters/TreeGeometryOBJExporter.h"

class CTestEngineExporter : public CTreeGeometryOBJExporter
{
public:
    explicit CTestEngineExporter(std::string extension = "tge") : m_sExtension(std::move(extension)) {}

    bool IsGameExporter() override { return true; }
    std::string GetExtension() override { return m_sExtension; }
    std::string GetName() override { return "Test Engine"; }
    bool Export(CTreeGeometry* pGeometry, const std::string& path) override
    {
        const bool bWritten = CTreeGeometryOBJExporter::Export(pGeometry, path);
        return bWritten && m_setFailing.count(path.substr(path.find_last_of('/') + 1)) == 0;
    }

    std::set<std::string> m_setFailing;

private:
    std::string m_sExtension;
};
