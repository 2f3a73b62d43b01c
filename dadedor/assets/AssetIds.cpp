/*
 * Keeps each counter as a function-local static handed out by reference, so that callers advance
 * the stored value in place.
 */
#include "dadedor/assets/AssetIds.h"

namespace AssetIds {

int32_t& NextMaterialId()
{
    static int32_t s_nNext = 1;
    return s_nNext;
}

int32_t& NextMeshId()
{
    static int32_t s_nNext = 1;
    return s_nNext;
}

int32_t& NextDisplacementId()
{
    static int32_t s_nNext = 1;
    return s_nNext;
}

int32_t& NextMaskId()
{
    static int32_t s_nNext = 1;
    return s_nNext;
}

} // namespace AssetIds
