/*
 * Keeps a scene graph of objects that know their parent and an ordered child list, and computes
 * world matrices and bounds by walking it. LinkTo and AddChild call each other to update both
 * sides of a link; early returns for a side already in place end that exchange. GetWorldMatrix
 * multiplies the transforms along the parent chain, while GetRenderMatrix answers from a matrix
 * stored beforehand through SetRenderMatrix. Drawing is passed on to LumGlHooks. The lists hold
 * plain pointers, so an object must leave its parent's list when it is destroyed.
 */
#include "lumcommon_source/LumDisplayObject.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumGlHooks.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// The entry of pChild in the list, searched from the back: teardown removes the last child
// first, so that taking down a node of many children stays linear.
std::vector<LumDisplayObject*>::iterator FindChildEntry(std::vector<LumDisplayObject*>& list, LumDisplayObject* pChild)
{
    const auto it = std::find(list.rbegin(), list.rend(), pChild);
    return it == list.rend() ? list.end() : std::prev(it.base());
}
}  // namespace

LumDisplayObject::LumDisplayObject() = default;

LumDisplayObject::~LumDisplayObject()
{
    m_pRenderMatrix.reset();
    // With the flag set, the parent's list is left to whoever is taking it down, and the parent
    // gets no notification.
    if (m_pParent && !(m_ucDisplayFlags & kFlagParentListTornDown))
    {
        m_pParent->EraseChildEntry(this);
        m_pParent->OnChildrenChanged();
    }
    // Copy: a child's LinkTo may be overridden and must not see a list that changes under it.
    const std::vector<LumDisplayObject*> children = m_listChildren;
    // bLink is false, so a child just drops its parent reference and does not reach back into this
    // list.
    for (LumDisplayObject* pChild : children)
        pChild->LinkTo(nullptr, false);
    m_pParent = nullptr;
    m_listChildren.clear();
}

LumColorRGBA LumDisplayObject::GetIconColor() const
{
    return IsHidden() ? kIconColorDisplayObjectHidden : kIconColorDisplayObjectShown;
}

void LumDisplayObject::Update()
{
    LumTransform::Update();
}

std::string LumDisplayObject::GetPropertyDescription(LumProperty*)
{
    return std::string();
}

void LumDisplayObject::UpdateFrame(bool)
{
    // The copy keeps the loop valid if a child relinks itself during the call. It holds plain
    // pointers, so a child must not delete a sibling still to be visited.
    const std::vector<LumDisplayObject*> children = m_listChildren;
    for (LumDisplayObject* pChild : children)
        pChild->UpdateFrame(true);
}

bool LumDisplayObject::Supports3dRendering() const
{
    return false;
}

void LumDisplayObject::Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass)
{
    LumGlHooks::Get().RenderDisplayObject(*this, nValue, bPickMode, pView, nPass);
}

void LumDisplayObject::RenderBoundingBox(int nValue, bool bPickMode)
{
    LumGlHooks::Get().RenderBoundingBox(*this, nValue, bPickMode);
}

void LumDisplayObject::RenderIcon()
{
    LumGlHooks::Get().RenderIcon(*this);
}

void LumDisplayObject::AfterRender()
{
}

bool LumDisplayObject::HandlesChildren() const
{
    return false;
}

LumVector2 LumDisplayObject::GetDefaultSize() const
{
    return {1.0f, 1.0f};
}

bool LumDisplayObject::IsDrawnFirst() const
{
    return false;
}

void LumDisplayObject::OnChildrenChanged()
{
}

void LumDisplayObject::GetRenderMatrix(LumMatrix4& out) const
{
    out = m_pRenderMatrix ? *m_pRenderMatrix : LumMatrix4::Identity();
}

void LumDisplayObject::GetParentMatrix(LumMatrix4& out) const
{
    if (m_pParent)
        m_pParent->GetRenderMatrix(out);
    else
        out = LumMatrix4::Identity();
}

int LumDisplayObject::GetObjectCategory() const
{
    return 4;
}

void LumDisplayObject::MoveToPoint(LumVector3, bool)
{
}

LumDisplayObject* LumDisplayObject::GetChild(unsigned int uiIndex) const
{
    LUM_ASSERT(uiIndex < m_listChildren.size( ));
    return uiIndex < m_listChildren.size() ? m_listChildren[uiIndex] : nullptr;
}

void LumDisplayObject::GetAncestors(std::vector<LumDisplayObject*>& vAncestors) const
{
    // Inserting at the front turns the upward walk into root-first order: a vector holding B, with
    // parent A and root R, becomes R, A, B.
    for (LumDisplayObject* p = m_pParent; p; p = p->m_pParent)
        vAncestors.insert(vAncestors.begin(), p);
}

// Walks up from this object, so true means pObject is this object or one of its ancestors, not a
// descendant.
bool LumDisplayObject::IsAncestorOrSelf(const LumDisplayObject* pObject) const
{
    for (const LumDisplayObject* p = this; p; p = p->m_pParent)
        if (p == pObject)
            return true;
    return false;
}

bool LumDisplayObject::EraseChildEntry(LumDisplayObject* pChild)
{
    const auto it = FindChildEntry(m_listChildren, pChild);
    if (it == m_listChildren.end())
        return false;
    m_listChildren.erase(it);
    return true;
}

bool LumDisplayObject::AddChild(LumDisplayObject* pChild, bool bLink)
{
    if (pChild == this)
        return false;
    LUM_ASSERT(pChild);
    if (!pChild)
        return false;
    if (IsAncestorOrSelf(pChild))
    {
        PrintWarning("Adding %s to %s would create an invalid scene graph (no link created)\n", pChild->GetName().c_str(),
                     GetName().c_str());
        return false;
    }
    // The call coming back from LinkTo ends here. The parent reference is not set on this path,
    // even with bLink.
    if (std::find(m_listChildren.begin(), m_listChildren.end(), pChild) != m_listChildren.end())
    {
        OnChildrenChanged();
        return true;
    }
    LumSysApp* pApp = LumSysApp::GetInstance();
    // While loading, every child goes to the back, so the list keeps the order of the calls.
    // Without an application object the program counts as not loading.
    if (pChild->IsDrawnFirst() && !(pApp && pApp->IsLoading()))
        m_listChildren.insert(m_listChildren.begin(), pChild);
    else
        m_listChildren.push_back(pChild);
    // The entry must be in the list before this call: LinkTo calls AddChild again, which would
    // otherwise insert the child a second time.
    if (bLink)
        pChild->LinkTo(this, true);
    OnChildrenChanged();
    return true;
}

void LumDisplayObject::LinkTo(LumDisplayObject* pNewParent, bool bLink)
{
    if (pNewParent == m_pParent || pNewParent == this)
        return;
    if (pNewParent && pNewParent->IsAncestorOrSelf(this))
    {
        PrintWarning("Linking %s to %s would create an invalid scene graph (no link created)\n", GetName().c_str(),
                     pNewParent->GetName().c_str());
        return;
    }
    if (bLink)
    {
        // A one-sided entry of the new parent in this object's own list goes first.
        if (pNewParent && std::find(m_listChildren.begin(), m_listChildren.end(), pNewParent) != m_listChildren.end())
        {
            pNewParent->LinkTo(nullptr, false);
            EraseChildEntry(pNewParent);
        }
        if (m_pParent)
        {
            LumDisplayObject* pOldParent = m_pParent;
            // m_pParent still names the old parent while its hook runs, although the list has
            // already lost this object.
            pOldParent->EraseChildEntry(this);
            pOldParent->OnChildrenChanged();
        }
    }
    // Set before AddChild, whose own LinkTo call then finds the parent unchanged and returns at
    // once.
    m_pParent = pNewParent;
    if (bLink && pNewParent)
        pNewParent->AddChild(this, true);
    OnChildrenChanged();
}

void LumDisplayObject::RemoveChild(LumDisplayObject* pChild, bool bUnlink)
{
    const auto it = FindChildEntry(m_listChildren, pChild);
    if (it == m_listChildren.end())
        return;
    if (bUnlink)
        pChild->LinkTo(nullptr, false);
    // Searched again instead of using the iterator found above, since LinkTo is virtual and calls
    // a hook, and either may have changed the list.
    EraseChildEntry(pChild);
    OnChildrenChanged();
}

void LumDisplayObject::SetParentListTornDown(bool bTornDown)
{
    if (bTornDown)
        m_ucDisplayFlags |= kFlagParentListTornDown;
    else
        m_ucDisplayFlags &= static_cast<uint8_t>(~kFlagParentListTornDown);
}

void LumDisplayObject::CollectObjects(LumDisplayObject* pObject, std::vector<LumDisplayObject*>& vOut, bool bSkipHidden)
{
    if (!pObject)
        return;
    const bool bHidden = bSkipHidden && pObject->IsHidden();
    if (!bHidden)
        vOut.push_back(pObject);
    // A hidden object that does not hide its descendants is left out itself, but its shown
    // children are still collected.
    if (bHidden && pObject->HidesDescendants())
        return;
    for (LumDisplayObject* pChild : pObject->m_listChildren)
        CollectObjects(pChild, vOut, bSkipHidden);
}

void LumDisplayObject::CollectSelected(LumDisplayObject* pObject, std::vector<LumDisplayObject*>& vOut)
{
    if (!pObject)
        return;
    if (pObject->IsSelected())
        vOut.push_back(pObject);
    for (LumDisplayObject* pChild : pObject->m_listChildren)
        CollectSelected(pChild, vOut);
}

void LumDisplayObject::SetSelectedRecursive(bool bSelected)
{
    SetSelected(bSelected);
    // The walk is on the live list, so a child's selection must not add or remove children here.
    for (LumDisplayObject* pChild : m_listChildren)
        pChild->SetSelectedRecursive(bSelected);
}

void LumDisplayObject::SetRenderMatrix(const LumMatrix4& matrix)
{
    if (!m_pRenderMatrix && IsTransformable())
        m_pRenderMatrix = std::make_unique<LumMatrix4>();
    if (m_pRenderMatrix)
        *m_pRenderMatrix = matrix;
}

void LumDisplayObject::GetWorldMatrix(LumMatrix4& out)
{
    std::vector<LumDisplayObject*> chain;
    chain.push_back(this);
    GetAncestors(chain);
    LumMatrix4 acc;
    // From the root down, each own matrix goes to the left of the product so far. For root R and
    // child C the result is C x R, which applies C first to a row vector.
    for (LumDisplayObject* pObject : chain)
    {
        LumMatrix4 m;
        if (!pObject->GetMatrix(m))
            continue;  // no transform: the identity
        LumMatrix4 product;
        acc.Multiply(product, m);
        acc = product;
    }
    out = acc;
}

void LumDisplayObject::SetBoundingBox(const LumBoundingBox& box)
{
#if defined(__SSE2__)
    // The six words as two overlapping groups of four (words 0-3 and 2-5), each test of
    // operator==, IsValid and the farthest corner below in the lanes at once: the same
    // operations, so the same answers and bits.
    const float* const pNew = &box.m_vecMin.x;
    // Reading six floats from one address relies on the two vectors lying back to back without
    // padding. An equal box returns early with the radius unchanged; a NaN equals nothing, so a
    // box holding one is stored anew.
    const float* const pOld = &m_boxBounds.m_vecMin.x;
    const __m128 lo = _mm_loadu_ps(pNew), hi = _mm_loadu_ps(pNew + 2);
    if ((_mm_movemask_ps(_mm_cmpeq_ps(lo, _mm_loadu_ps(pOld))) &
         _mm_movemask_ps(_mm_cmpeq_ps(hi, _mm_loadu_ps(pOld + 2)))) == 0xF)
        return;
    m_boxBounds = box;
    // The minimum in lanes 0-2 of lo, the maximum in those of max.
    const __m128 max = _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(3, 3, 2, 1));
    const __m128 invalid = _mm_or_ps(
        _mm_or_ps(_mm_cmpeq_ps(lo, _mm_set1_ps(FLT_MAX)), _mm_cmpeq_ps(max, _mm_set1_ps(-FLT_MAX))), _mm_cmpnle_ps(lo, max));
    // Lane 3 compares maximum x with maximum z and means nothing here, so the mask keeps lanes 0
    // to 2.
    if ((_mm_movemask_ps(invalid) & 0x7) != 0)
    {
        m_fBoundingRadius = 0.0f;
        return;
    }
    // The farthest corner as below: a valid box holds no NaN, and there the lanes' maximum
    // picks what std::max does.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // Clearing the sign bit gives the magnitude. Minimum (-3, -1, 0) and maximum (1, 4, 0) give
    // (3, 4, 0) and a radius of 5.
    const __m128 far = _mm_max_ps(_mm_and_ps(lo, magnitude), _mm_and_ps(max, magnitude));
    const __m128 sq = _mm_mul_ps(far, far);
    m_fBoundingRadius =
        _mm_cvtss_f32(_mm_sqrt_ss(_mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, 1)), _mm_movehl_ps(sq, sq))));
#else
    if (box == m_boxBounds)
        return;
    m_boxBounds = box;
    if (!box.IsValid())
    {
        m_fBoundingRadius = 0.0f;
        return;
    }
    // The farthest corner takes the larger magnitude on each axis: squares, their sums and the
    // root round monotonically, so its length is the largest of the eight to the bit.
    auto farther = [](float a, float b) { return std::max(std::fabs(a), std::fabs(b)); };
    const LumVector3 far{farther(box.m_vecMin.x, box.m_vecMax.x), farther(box.m_vecMin.y, box.m_vecMax.y),
                         farther(box.m_vecMin.z, box.m_vecMax.z)};
    m_fBoundingRadius = far.Length();
#endif
}

void LumDisplayObject::GetWorldBoundingBox(LumBoundingBox& out, bool bIncludeOrigin)
{
    out = m_boxBounds;
    // Growing comes before the validity test, so an empty box becomes the single point 0, 0, 0 and
    // the answer is the object's world position.
    if (bIncludeOrigin)
        out.GrowToInclude(LumVector3{0.0f, 0.0f, 0.0f});
    if (!out.IsValid())
        return;
    LumMatrix4 world;
    GetWorldMatrix(world);
    out.Transform(world);
}

void LumDisplayObject::TransformBounds(LumBoundingBox& boxAccumulated, LumMatrix4& matrix, bool bIncludeOrigin)
{
    LumMatrix4 own;
    if (GetMatrix(own))
    {
        LumMatrix4 product;
        matrix.Multiply(product, own);
        matrix = product;
    }
    if (!IsHidden() && IsIncludedInBounds())
    {
        LumBoundingBox box = m_boxBounds;
        // Here the test comes before the origin is added: an object without a valid box adds
        // nothing, not even its origin.
        if (box.IsValid())
        {
            if (bIncludeOrigin)
                box.GrowToInclude(LumVector3{0.0f, 0.0f, 0.0f});
            box.Transform(matrix);
            if (box.IsValid())
                boxAccumulated.GrowToInclude(box);
        }
    }
    if (HandlesChildren())
        return;
    for (LumDisplayObject* pChild : m_listChildren)
    {
        // The callee overwrites the matrix it is given, so each child needs its own copy; siblings
        // would otherwise pile up their transforms.
        LumMatrix4 copy = matrix;
        pChild->TransformBounds(boxAccumulated, copy, true);
    }
}
