#pragma once
// The one way FBX bytes are handed to assimp, shared by the reading helper (read_helper/main.cpp)
// and by the reader (FbxReader.cpp), so that the helper's trial read and the reader's read do
// exactly the same work on the same bytes: no post-processing (vertices stay unmerged), pivots
// folded into the node transforms, the file's units and axes kept.
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include <cctype>
#include <string>

namespace fbx
{

// The format hint for assimp: the path's extension, letters and digits only, lower case, at
// most 8 characters ("fbx" when there is none).
inline std::string FormatHint(const std::string& path)
{
    const size_t nDot = path.rfind('.');
    const size_t nSlash = path.rfind('/');
    std::string hint;
    if (nDot != std::string::npos && (nSlash == std::string::npos || nDot > nSlash))
        for (size_t i = nDot + 1; i < path.size() && hint.size() < 8; ++i)
            if (std::isalnum(static_cast<unsigned char>(path[i])))
                hint.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(path[i]))));
    return hint.empty() ? std::string("fbx") : hint;
}

// The scene assimp reads from the bytes, owned by the importer; null when it refuses them.
inline const aiScene* ImportBytes(Assimp::Importer& importer, const std::string& bytes, const std::string& hint)
{
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    if (bytes.empty())
        return nullptr;
    return importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, hint.c_str());
}

// The stack given to the thread that runs assimp: the helper's trial read gets less than the
// reader's own, so that a file whose recursion fits the helper fits the reader too.
constexpr size_t kHelperStackBytes = 8u << 20;
constexpr size_t kReaderStackBytes = 64u << 20;

} // namespace fbx
