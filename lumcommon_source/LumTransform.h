#pragma once
// The link of the object chain that gives an object a position, an orientation and a size as
// ordinary properties ("Transform:Translation:X" and its siblings) and a cached matrix built
// from them on demand: M = S x R x T, so a point is scaled, then rotated about the object's
// origin, then moved.
//
// Groups (translation, rotation, scale) are created by a derived class's constructor through
// CreateTransformProperties; a group exists whole or not at all. A missing group makes its
// setter a no-op and its getter answer the default. Objects that answer IsTransformable false
// (nodes, generators) never get a matrix.
//
// Ownership: the matrix and the 14-entry property index are owned here; the properties belong
// to the container's list. Threads: GUI thread only, like every container.
#include <cstdint>
#include <memory>

#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumVector.h"

class LumTransform : public LumPropertyContainer
{
public:
    // Indices into the transform property index, in creation order.
    enum ETransformProperty
    {
        TRANS_X,
        TRANS_Y,
        TRANS_Z,
        TRANS_RESET,
        ROTATE_X,
        ROTATE_Y,
        ROTATE_Z,
        ROTATE_ANGLE,
        ROTATE_RESET,
        SCALE_X,
        SCALE_Y,
        SCALE_Z,
        SCALE_UNIFORM,
        SCALE_RESET,
        TRANSFORM_PROPERTY_COUNT
    };

    // No matrix and no properties yet; the matrix is marked for rebuilding.
    LumTransform();
    ~LumTransform() override;

    // Marks the matrix for rebuilding when a property of an existing group changed.
    void Update() override;
    // The three reset buttons: one undo step ("reset translation", "reset rotation",
    // "reset scaling"), then the group's defaults. Other properties are ignored.
    void OnActionProperty(LumProperty* pProperty) override;
    // Always empty.
    std::string GetPropertyDescription(LumProperty* pProperty) override;
    // True for the three reset buttons only.
    bool IsActionProperty(LumProperty* pProperty) override;

    // --- operations added here, in order ---
    // When the only target of a translate drag answers true, the drag leaves it in place.
    virtual bool IsTranslationLocked() const;
    // Whether moving the targets to a clicked point may move the object.
    virtual bool IsTranslatable() const;
    // Notification after the transform changed; bFromParent is false from the setters and the
    // matrix rebuild. Nothing happens at this level.
    virtual void UpdateFrame(bool bFromParent);
    // Whether the object gets a transform matrix.
    virtual bool IsTransformable() const;

    // Creates the chosen groups once, in the order translation, rotation, scale (each in index
    // order), all saved with the object. Nothing when all three are false.
    void CreateTransformProperties(bool bTranslation, bool bRotation, bool bScale);

    void SetTranslation(LumVector3 vecTranslation);
    // (0, 0, 0) without the group.
    LumVector3 GetTranslation();
    // The axis is stored normalised; an axis of (0, 0, 0) is stored as (1, 0, 0).
    void SetRotation(const SLumAxisAngle& rotation);
    // Axis (1, 0, 0), angle 0 without the group; the axis is normalised on reading.
    SLumAxisAngle GetRotation();
    // Writes X, Y, Z and sets Uniform to 1.
    void SetScale(LumVector3 vecScale);
    // (X, Y, Z) times Uniform; (1, 1, 1) without the group.
    LumVector3 GetScale();

    // Creates the identity matrix when there is none and the object is transformable.
    void EnsureMatrix();
    // Rebuilds the matrix from the properties when it is marked for rebuilding.
    void UpdateMatrix();
    // Copies the current matrix out, refreshing a stale container and rebuilding first.
    // False, with the output untouched, when the object has no matrix (not transformable).
    bool GetMatrix(LumMatrix4& out);

    // The property at a transform index, or null when the object has no such group.
    LumProperty* GetTransformProperty(ETransformProperty eIndex) const;
    bool HasTranslationGroup() const { return HasGroup(TRANS_X); }
    bool HasRotationGroup() const { return HasGroup(ROTATE_X); }
    bool HasScaleGroup() const { return HasGroup(SCALE_X); }
    bool IsMatrixRebuildPending() const { return (m_ucTransformFlags & kFlagRebuild) != 0; }

protected:
    void MarkMatrixForRebuild() { m_ucTransformFlags |= kFlagRebuild; }
    // The stored matrix itself, after EnsureMatrix; null for an object that is not
    // transformable. Classes that compute their matrix elsewhere (cameras) write it directly.
    LumMatrix4* GetMatrixStorage();

private:
    static constexpr uint8_t kFlagRebuild = 0x01;

    // True when the group's first entry exists; asserts the group's other entries.
    bool HasGroup(ETransformProperty eFirst) const;
    float ReadFloat(ETransformProperty eIndex) const;

    std::unique_ptr<LumMatrix4> m_pMatrix;
    std::unique_ptr<LumProperty*[]> m_apTransformProps;
    uint8_t m_ucTransformFlags = kFlagRebuild;
};
