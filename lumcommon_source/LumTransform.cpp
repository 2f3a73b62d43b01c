/*
 * Keeps an object's translation, rotation and scale in container properties and derives a cached
 * matrix from them. CreateTransformProperties fills an index of property pointers, through which
 * the setters, getters, reset buttons and matrix rebuild work. Changes only set a rebuild bit:
 * setters and resets set it directly, Update sets it when a watched property has changed, and
 * UpdateMatrix clears it as it recomputes the matrix. GetMatrix joins these steps, refreshing a
 * stale container before it rebuilds and copies.
 */
#include "lumcommon_source/LumTransform.h"

#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

struct STransformPropertyRecord
{
    const char* m_pszName;
    int32_t m_nType;
    float m_fInitial;  // unused for the buttons
};

// Row i describes index i of ETransformProperty, so both must keep the same order. The array size
// is fixed, so a dropped row would still compile and leave a null name at the end.
const STransformPropertyRecord kTransformProperties[LumTransform::TRANSFORM_PROPERTY_COUNT] = {
    {"Transform:Translation:X", LUM_PROPERTY_REAL, 0.0f},
    {"Transform:Translation:Y", LUM_PROPERTY_REAL, 0.0f},
    {"Transform:Translation:Z", LUM_PROPERTY_REAL, 0.0f},
    {"Transform:Translation:Reset translation", LUM_PROPERTY_BOOLEAN, 0.0f},
    {"Transform:Rotation:Axis X", LUM_PROPERTY_REAL, 0.0f},
    {"Transform:Rotation:Axis Y", LUM_PROPERTY_REAL, 0.0f},
    {"Transform:Rotation:Axis Z", LUM_PROPERTY_REAL, 1.0f},
    {"Transform:Rotation:Angle", LUM_PROPERTY_REAL, 0.0f},
    {"Transform:Rotation:Reset rotation", LUM_PROPERTY_BOOLEAN, 0.0f},
    {"Transform:Scale:X", LUM_PROPERTY_REAL, 1.0f},
    {"Transform:Scale:Y", LUM_PROPERTY_REAL, 1.0f},
    {"Transform:Scale:Z", LUM_PROPERTY_REAL, 1.0f},
    {"Transform:Scale:Uniform", LUM_PROPERTY_REAL, 1.0f},
    {"Transform:Scale:Reset scaling", LUM_PROPERTY_BOOLEAN, 0.0f},
};

// A group's first and last index (the reset button closes each group).
struct SGroupRange
{
    LumTransform::ETransformProperty m_eFirst, m_eLast;
};

// Inclusive ranges, in the order of the flags in CreateTransformProperties. The rotation range
// runs from 4 to 8: three axis parts, the angle and the button.
const SGroupRange kGroups[3] = {
    {LumTransform::TRANS_X, LumTransform::TRANS_RESET},
    {LumTransform::ROTATE_X, LumTransform::ROTATE_RESET},
    {LumTransform::SCALE_X, LumTransform::SCALE_RESET},
};

}  // namespace

LumTransform::LumTransform() = default;

LumTransform::~LumTransform() = default;

// Meant for the first index of a group; other indices give false. The entries are tested again
// after the asserts, so the result does not rest on the asserts alone. The reset button is not
// looked at.
bool LumTransform::HasGroup(ETransformProperty eFirst) const
{
    if (!m_apTransformProps || !m_apTransformProps[eFirst])
        return false;
    switch (eFirst)
    {
    case TRANS_X:
        LUM_ASSERT(m_apTransformProps[TRANS_Y]);
        LUM_ASSERT(m_apTransformProps[TRANS_Z]);
        return m_apTransformProps[TRANS_Y] && m_apTransformProps[TRANS_Z];
    case ROTATE_X:
        LUM_ASSERT(m_apTransformProps[ROTATE_Y]);
        LUM_ASSERT(m_apTransformProps[ROTATE_Z]);
        LUM_ASSERT(m_apTransformProps[ROTATE_ANGLE]);
        return m_apTransformProps[ROTATE_Y] && m_apTransformProps[ROTATE_Z] && m_apTransformProps[ROTATE_ANGLE];
    case SCALE_X:
        LUM_ASSERT(m_apTransformProps[SCALE_Y]);
        LUM_ASSERT(m_apTransformProps[SCALE_Z]);
        LUM_ASSERT(m_apTransformProps[SCALE_UNIFORM]);
        return m_apTransformProps[SCALE_Y] && m_apTransformProps[SCALE_Z] && m_apTransformProps[SCALE_UNIFORM];
    default:
        return false;
    }
}

// Does not check the pointer: callers ask HasGroup first.
float LumTransform::ReadFloat(ETransformProperty eIndex) const
{
    return static_cast<float>(m_apTransformProps[eIndex]->GetFloat());
}

LumProperty* LumTransform::GetTransformProperty(ETransformProperty eIndex) const
{
    if (!m_apTransformProps || eIndex < 0 || eIndex >= TRANSFORM_PROPERTY_COUNT)
        return nullptr;
    return m_apTransformProps[eIndex];
}

void LumTransform::CreateTransformProperties(bool bTranslation, bool bRotation, bool bScale)
{
    if (!bTranslation && !bRotation && !bScale)
        return;
    LUM_ASSERT(!m_apTransformProps);
    if (m_apTransformProps)
        return;
    // The trailing parentheses zero the array, so groups that are not wanted stay null, which is
    // what HasGroup tests.
    m_apTransformProps.reset(new LumProperty*[TRANSFORM_PROPERTY_COUNT]());
    const bool abWanted[3] = {bTranslation, bRotation, bScale};
    for (int g = 0; g < 3; ++g)
    {
        if (!abWanted[g])
            continue;
        for (int i = kGroups[g].m_eFirst; i <= kGroups[g].m_eLast; ++i)
        {
            LumProperty* pProperty = CreateProperty(kTransformProperties[i].m_pszName, kTransformProperties[i].m_nType, true);
            m_apTransformProps[i] = pProperty;
            if (pProperty && kTransformProperties[i].m_nType == LUM_PROPERTY_REAL)
                pProperty->SetFloat(kTransformProperties[i].m_fInitial);
        }
        if (g == 1)
            SetRotation(SLumAxisAngle{0.0f, 0.0f, 1.0f, 0.0f});
        else if (g == 2)
            SetScale({1.0f, 1.0f, 1.0f});
    }
    MarkMatrixForRebuild();
}

void LumTransform::SetTranslation(LumVector3 vecTranslation)
{
    if (!HasGroup(TRANS_X))
        return;
    m_apTransformProps[TRANS_X]->SetFloat(vecTranslation.x);
    m_apTransformProps[TRANS_Y]->SetFloat(vecTranslation.y);
    m_apTransformProps[TRANS_Z]->SetFloat(vecTranslation.z);
    MarkMatrixForRebuild();
    UpdateFrame(false);
}

LumVector3 LumTransform::GetTranslation()
{
    if (!HasGroup(TRANS_X))
        return {0.0f, 0.0f, 0.0f};
    return {ReadFloat(TRANS_X), ReadFloat(TRANS_Y), ReadFloat(TRANS_Z)};
}

void LumTransform::SetRotation(const SLumAxisAngle& rotation)
{
    if (!HasGroup(ROTATE_X))
        return;
    LumVector3 axis = rotation.GetAxis();
    // A zero axis has no direction to normalise, so X stands in: (0, 0, 2) is stored as (0, 0, 1),
    // but (0, 0, 0) as (1, 0, 0).
    if (axis.Length() != 0.0f)
        axis = axis.Normalized();
    else
        axis = {1.0f, 0.0f, 0.0f};
    m_apTransformProps[ROTATE_X]->SetFloat(axis.x);
    m_apTransformProps[ROTATE_Y]->SetFloat(axis.y);
    m_apTransformProps[ROTATE_Z]->SetFloat(axis.z);
    m_apTransformProps[ROTATE_ANGLE]->SetFloat(rotation.m_fAngle);
    MarkMatrixForRebuild();
    UpdateFrame(false);
}

SLumAxisAngle LumTransform::GetRotation()
{
    SLumAxisAngle rotation{1.0f, 0.0f, 0.0f, 0.0f};
    if (!HasGroup(ROTATE_X))
        return rotation;
    // The parts are separate properties and can be changed singly, so the stored axis need not
    // have length 1: (1, 0, 1) reads as about (0.707, 0, 0.707).
    LumVector3 axis{ReadFloat(ROTATE_X), ReadFloat(ROTATE_Y), ReadFloat(ROTATE_Z)};
    if (axis.Length() != 0.0f)
        axis = axis.Normalized();
    rotation.SetAxis(axis);
    rotation.m_fAngle = ReadFloat(ROTATE_ANGLE);
    return rotation;
}

void LumTransform::SetScale(LumVector3 vecScale)
{
    if (!HasGroup(SCALE_X))
        return;
    m_apTransformProps[SCALE_X]->SetFloat(vecScale.x);
    m_apTransformProps[SCALE_Y]->SetFloat(vecScale.y);
    m_apTransformProps[SCALE_Z]->SetFloat(vecScale.z);
    // GetScale multiplies by Uniform, so an old value of 2 would make a scale of 3 set here read
    // back as 6.
    m_apTransformProps[SCALE_UNIFORM]->SetFloat(1.0);
    MarkMatrixForRebuild();
    UpdateFrame(false);
}

LumVector3 LumTransform::GetScale()
{
    if (!HasGroup(SCALE_X))
        return {1.0f, 1.0f, 1.0f};
    const float fUniform = ReadFloat(SCALE_UNIFORM);
    return {ReadFloat(SCALE_X) * fUniform, ReadFloat(SCALE_Y) * fUniform, ReadFloat(SCALE_Z) * fUniform};
}

void LumTransform::EnsureMatrix()
{
    if (!m_pMatrix && IsTransformable())
        m_pMatrix = std::make_unique<LumMatrix4>();
}

// The rebuild bit is left as it is: while it is set, the next UpdateMatrix overwrites whatever a
// caller wrote through this pointer.
LumMatrix4* LumTransform::GetMatrixStorage()
{
    EnsureMatrix();
    return m_pMatrix.get();
}

void LumTransform::UpdateMatrix()
{
    EnsureMatrix();
    if (!m_pMatrix || !IsMatrixRebuildPending())
        return;
    // Read everything first: a read of a stale container refreshes it, and its update would
    // otherwise mark the matrix for rebuilding again right after the bit was cleared.
    const LumVector3 t = GetTranslation();
    const SLumAxisAngle r = GetRotation();
    const LumVector3 s = GetScale();
    m_ucTransformFlags &= static_cast<uint8_t>(~kFlagRebuild);

    LumMatrix4& m = *m_pMatrix;
    m.SetIdentity();
    m.Translate(t);
    m.RotateAxisAngleRecord(r);
    // Scaling rows 0 to 2 puts S on the left of the product and leaves the translation in row 3
    // unscaled. Without rotation, scale (2, 1, 1) and translation (5, 0, 0) take the point (1, 0,
    // 0) to (7, 0, 0), not (12, 0, 0).
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c)
            m.At(row, c) *= s[row];
    UpdateFrame(false);
}

bool LumTransform::GetMatrix(LumMatrix4& out)
{
    EnsureMatrix();
    if (!m_pMatrix)
        return false;
    if (IsStale())
    {
        Refresh();
        // Marked whatever the refresh did, since the matrix may have been built from values that
        // the refresh replaced.
        MarkMatrixForRebuild();
    }
    if (IsMatrixRebuildPending())
        UpdateMatrix();
    out = *m_pMatrix;
    return true;
}

void LumTransform::Update()
{
    if (IsMatrixRebuildPending() || !m_apTransformProps)
        return;
    static const ETransformProperty kWatched[] = {TRANS_X, TRANS_Y, TRANS_Z, SCALE_X, SCALE_Y, SCALE_Z,
                                                   SCALE_UNIFORM, ROTATE_X, ROTATE_Y, ROTATE_Z, ROTATE_ANGLE};
    for (ETransformProperty e : kWatched)
    {
        LumProperty* pProperty = m_apTransformProps[e];
        if (pProperty && pProperty->IsChanged())
        {
            MarkMatrixForRebuild();
            return;
        }
    }
}

bool LumTransform::IsActionProperty(LumProperty* pProperty)
{
    if (!m_apTransformProps || !pProperty)
        return false;
    // Entries of missing groups are null, so without the check above a null argument could match
    // one of them.
    return pProperty == m_apTransformProps[TRANS_RESET] || pProperty == m_apTransformProps[ROTATE_RESET] ||
           pProperty == m_apTransformProps[SCALE_RESET];
}

void LumTransform::OnActionProperty(LumProperty* pProperty)
{
    if (!m_apTransformProps || !pProperty)
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pProperty == m_apTransformProps[TRANS_RESET])
    {
        // Added before the writes below, while the properties still hold the old values. Without
        // an application the reset goes on with no undo step.
        if (pApp)
            pApp->AddUndoStep(this, "reset translation", false);
        for (ETransformProperty e : {TRANS_X, TRANS_Y, TRANS_Z})
            m_apTransformProps[e]->SetFloat(0.0);
    }
    else if (pProperty == m_apTransformProps[ROTATE_RESET])
    {
        if (pApp)
            pApp->AddUndoStep(this, "reset rotation", false);
        m_apTransformProps[ROTATE_X]->SetFloat(0.0);
        m_apTransformProps[ROTATE_Y]->SetFloat(0.0);
        m_apTransformProps[ROTATE_Z]->SetFloat(1.0);
        m_apTransformProps[ROTATE_ANGLE]->SetFloat(0.0);
    }
    else if (pProperty == m_apTransformProps[SCALE_RESET])
    {
        if (pApp)
            pApp->AddUndoStep(this, "reset scaling", false);
        // Uniform is reset too, or GetScale would still multiply by its old value.
        for (ETransformProperty e : {SCALE_X, SCALE_Y, SCALE_Z, SCALE_UNIFORM})
            m_apTransformProps[e]->SetFloat(1.0);
    }
    else
    {
        return;
    }
    // Only the mark is set here; UpdateFrame follows when UpdateMatrix rebuilds.
    MarkMatrixForRebuild();
}

std::string LumTransform::GetPropertyDescription(LumProperty*)
{
    return std::string();
}

bool LumTransform::IsTranslationLocked() const
{
    return false;
}

bool LumTransform::IsTranslatable() const
{
    return true;
}

// The setters call this with the rebuild bit set, UpdateMatrix after clearing it, so an override
// that calls UpdateMatrix during a rebuild returns at once instead of recursing.
void LumTransform::UpdateFrame(bool)
{
}

// EnsureMatrix asks this only while there is no matrix, so an override that later turns false does
// not take away one already made.
bool LumTransform::IsTransformable() const
{
    return true;
}
