// The camera side of CFbxSceneLoader: animation stacks, the time, the active camera with its
// animated values, and the view computed from it (no GL here).
#include <algorithm>
#include <array>
#include <cmath>

#include "dadedor/exporters/FbxSceneLoader.h"
#include "platform/fbx/FbxScene.h"

namespace
{
// Angles in the camera objects are degrees, while the trigonometry here works in radians. Film
// sizes are inches and focal lengths millimetres, so each conversion between angle and focal
// length passes through the 25.4 factor.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kMillimetresPerInch = 25.4;
// The picture aspect FitFilm falls back to when the aspect mode is not one it handles, or when the
// mode's sizes give zero, a negative or a non-finite ratio.
constexpr double kDefaultAspect = 1.333333;

// The index is shared with kProducerPositions and m_apProducers, so the three must keep the same
// order. Index 0 has to stay the perspective camera: ProducerCamera makes every other index
// orthogonal, and FindActiveCamera falls back to 0.
const char* const kProducerNames[7] = {"Producer Perspective", "Producer Bottom", "Producer Top", "Producer Front",
                                       "Producer Back",        "Producer Right",  "Producer Left"};
// Where the producer cameras stand (Z up, front -Y), all looking at the origin.
const fbx::Vector3 kProducerPositions[7] = {{0.0, -287.5, 71.3},  {0.0, 0.0, -1000.0}, {0.0, 0.0, 1000.0},
                                            {0.0, -1000.0, 0.0},  {0.0, 1000.0, 0.0},  {1000.0, 0.0, 0.0},
                                            {-1000.0, 0.0, 0.0}};

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Length(const Vec& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
Vec Scale(const Vec& a, double d) { return {a[0] * d, a[1] * d, a[2] * d}; }
bool Finite(const Vec& a) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }
Vec FromFbx(const fbx::Vector3& v) { return {v.x, v.y, v.z}; }

// Row r of the matrix's 3x3 part, normalised (the image of axis r without its scale).
Vec Axis(const fbx::Matrix4& m, int r)
{
    const Vec a = {m.At(r, 0), m.At(r, 1), m.At(r, 2)};
    const double d = Length(a);
    // A zero row has no direction and gives the zero vector instead of a division by zero.
    // EvaluateCameraView then finds the centre on the eye and keeps its last good frame.
    return d > 0.0 ? Scale(a, 1.0 / d) : Vec{0.0, 0.0, 0.0};
}

// The value of the object's animated property at the time: its curve's in the layer, when
// there is one with keys.
bool AnimatedValue(const fbx::AnimLayer* pLayer, const fbx::Object* pObject, const std::string& property,
                   int64_t nTime, double& dOut)
{
    // A stack without layers leaves the current layer null; each property then keeps the value
    // stored in its object.
    if (pLayer == nullptr)
        return false;
    const fbx::AnimCurveNode* pCurveNode = pLayer->FindCurveNode(pObject, property);
    if (pCurveNode == nullptr)
        return false;
    // The curve for a property is looked up under its name with a "d|" prefix, so "Roll" is read
    // from "d|Roll".
    const fbx::AnimCurve* pCurve = pCurveNode->FindCurve("d|" + property);
    if (pCurve == nullptr || pCurve->GetKeyTimes().empty())
        return false;
    const double d = pCurve->Evaluate(nTime);
    if (!std::isfinite(d))
        return false;
    // Written only on success. Callers rely on this when they pass the camera's own field as dOut:
    // without a usable curve the field simply keeps its value.
    dOut = d;
    return true;
}

// The focal length (millimetres) of a field of view across the film's width or height (inches).
double FocalLength(double dFieldOfView, double dFilm)
{
    // Half the film over the tangent of half the angle. For 90 degrees across 1 inch, 25.4 / (2 *
    // tan 45) gives 12.7 mm. An angle of zero has no focal length, and 0 is returned in place of
    // infinity.
    const double dTan = std::tan(dFieldOfView * kRadiansPerDegree / 2.0);
    return dTan > 0.0 && std::isfinite(dTan) ? dFilm * kMillimetresPerInch / (2.0 * dTan) : 0.0;
}

// The inverse of FocalLength: 12.7 mm behind a 1 inch film gives 2 * atan(1), 90 degrees. A focal
// length of zero or less gives an angle of 0.
double FieldOfView(double dFocalLength, double dFilm)
{
    return dFocalLength > 0.0 ? 2.0 * std::atan(dFilm * kMillimetresPerInch / (2.0 * dFocalLength)) * kDegreesPerRadian
                              : 0.0;
}

bool UsableSize(double d) { return std::isfinite(d) && d > 0.0; }
}  // namespace

// Every check comes before the first member is changed, so a failed call leaves the current layer,
// span and time as they were.
bool CFbxSceneLoader::SelectAnimationStack(int nIndex)
{
    if (m_eStatus != kLoaded || nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecAnimStackNames.size())
        return false;
    const fbx::AnimStack* pStack = nullptr;
    // The index only selects a name, and the scene is searched for the first stack that bears it;
    // of stacks with equal names the first one is used.
    for (const auto& p : m_pScene->GetObjects())
        if (p->GetType() == fbx::ObjectType::AnimStack && p->GetName() == m_vecAnimStackNames[nIndex])
        {
            pStack = static_cast<const fbx::AnimStack*>(p.get());
            break;
        }
    if (pStack == nullptr)
        return false;
    // Only the stack's first layer is evaluated; further layers have no effect on the camera. Null
    // is a valid state here, see AnimatedValue.
    m_pCurrentLayer = pStack->GetLayers().empty() ? nullptr : pStack->GetLayers().front();
    const fbx::GlobalSettings& settings = m_pScene->GetGlobalSettings();
    // The stack's own take times win over the time span in the scene settings.
    m_nSpanStart = pStack->m_bTakeInfo ? pStack->m_nTakeStart : settings.m_nTimeSpanStart;
    m_nSpanStop = pStack->m_bTakeInfo ? pStack->m_nTakeStop : settings.m_nTimeSpanStop;
    // The span only grows, so that it also covers the cache's times. A take from 0 to 100 with a
    // cache from -10 to 50 gives -10 to 100.
    m_nSpanStart = std::min(m_nSpanStart, m_nCacheSpanStart);
    m_nSpanStop = std::max(m_nSpanStop, m_nCacheSpanStop);
    // The old time may lie outside the new span, so playback restarts at its beginning.
    m_nCurrentTime = m_nSpanStart;
    m_bRedraw = true;
    return true;
}

// Needs a scene, which is used unchecked, and the span set by SelectAnimationStack. A frame before
// or after the span shows its first or last moment rather than failing.
void CFbxSceneLoader::SetFrame(int32_t nFrame)
{
    int64_t nTime = m_pScene->GetGlobalSettings().GetFrameTime(static_cast<double>(nFrame));
    if (nTime < m_nSpanStart)
        nTime = m_nSpanStart;
    else if (nTime > m_nSpanStop)
        nTime = m_nSpanStop;
    m_nCurrentTime = nTime;
    m_bRedraw = true;
}

// Creates the camera in the scene on first use and returns the same object afterwards. The index
// must be 0 to 6; it is not checked.
fbx::Camera* CFbxSceneLoader::ProducerCamera(int nIndex)
{
    if (m_apProducers[nIndex] == nullptr)
    {
        fbx::Camera* pCamera = m_pScene->Create<fbx::Camera>(kProducerNames[nIndex]);
        // The defaults go in first because the lines below override some of them; the other order
        // would lose the position and the up vector.
        pCamera->SetFileDefaults();
        pCamera->m_vPosition = kProducerPositions[nIndex];
        pCamera->m_vInterestPosition = {};
        pCamera->m_vUpVector = {0.0, 0.0, 1.0};
        if (nIndex != 0)
        {
            pCamera->m_eProjection = fbx::ProjectionType::Orthogonal;
            pCamera->m_dNearPlane = 1.0;
        }
        m_apProducers[nIndex] = pCamera;
    }
    return m_apProducers[nIndex];
}

// Writes the values at the current time into the scene's camera object itself. They persist, so a
// property without a curve keeps what the file or an earlier call left there.
void CFbxSceneLoader::UpdateCameraFromAnimation(const fbx::Node& node, fbx::Camera& camera)
{
    const fbx::Matrix4 global = node.EvaluateGlobalTransform(m_pCurrentLayer, m_nCurrentTime);
    // The matrices act on row vectors, so the translation is in row 3.
    camera.m_vPosition = {global.At(3, 0), global.At(3, 1), global.At(3, 2)};
    const int64_t t = m_nCurrentTime;
    AnimatedValue(m_pCurrentLayer, &camera, "Roll", t, camera.m_dRoll);
    // The aperture mode says which lens value is the source and which is derived from it, so that
    // angle, focal length and film agree after each update.
    switch (camera.m_nApertureMode)
    {
    case fbx::camera::kApertureHorizontal:
    case fbx::camera::kApertureVertical:
    {
        AnimatedValue(m_pCurrentLayer, &camera, "FieldOfView", t, camera.m_dFieldOfView);
        // The angle spans the film side the mode names. The squeeze ratio widens the film
        // horizontally only, so it never enters the height.
        const double dFilm = camera.m_nApertureMode == fbx::camera::kApertureHorizontal
                                 ? camera.m_dFilmWidth * camera.m_dFilmSqueezeRatio
                                 : camera.m_dFilmHeight;
        camera.m_dFocalLength = FocalLength(camera.m_dFieldOfView, dFilm);
        break;
    }
    case fbx::camera::kApertureHorizontalAndVertical:
    {
        // The old angles must be read before the curves overwrite them. Each film side is scaled
        // by tan(new / 2) / tan(old / 2), which holds the focal length: going from 90 to 60
        // degrees turns a width of 1 into about 0.577. Angles without a curve give a ratio of 1
        // and leave the film alone.
        const double fx0 = camera.m_dFieldOfViewX, fy0 = camera.m_dFieldOfViewY;
        AnimatedValue(m_pCurrentLayer, &camera, "FieldOfViewX", t, camera.m_dFieldOfViewX);
        AnimatedValue(m_pCurrentLayer, &camera, "FieldOfViewY", t, camera.m_dFieldOfViewY);
        const double tx0 = std::tan(fx0 * kRadiansPerDegree / 2.0), ty0 = std::tan(fy0 * kRadiansPerDegree / 2.0);
        const double dWidth = camera.m_dFilmWidth * std::tan(camera.m_dFieldOfViewX * kRadiansPerDegree / 2.0) / tx0;
        const double dHeight = camera.m_dFilmHeight * std::tan(camera.m_dFieldOfViewY * kRadiansPerDegree / 2.0) / ty0;
        // A film the old angles cannot scale stays as it is.
        if (UsableSize(dWidth) && UsableSize(dHeight))
        {
            camera.m_dFilmWidth = dWidth;
            camera.m_dFilmHeight = dHeight;
            camera.m_dFilmAspectRatio = dWidth / dHeight;
        }
        break;
    }
    case fbx::camera::kApertureFocalLength:
    {
        // A curve value of 0 is ignored because no angle can be derived from it. The angle is
        // recomputed even without a curve: 25.4 mm behind a 1 inch film gives 2 * atan(0.5), about
        // 53.13 degrees.
        double dFocal = 0.0;
        if (AnimatedValue(m_pCurrentLayer, &camera, "FocalLength", t, dFocal) && dFocal != 0.0)
            camera.m_dFocalLength = dFocal;
        camera.m_dFieldOfView = FieldOfView(camera.m_dFocalLength, camera.m_dFilmWidth * camera.m_dFilmSqueezeRatio);
        break;
    }
    default: break;
    }
}

// Resolves the default camera's name in a fixed order: producer cameras, the switcher, then the
// scene's camera nodes. Whatever cannot be resolved ends at the perspective producer camera. pNode
// stays null for a producer camera, which tells the caller to aim by the interest position instead
// of a node's matrix.
fbx::Camera* CFbxSceneLoader::FindActiveCamera(const fbx::Node*& pNode)
{
    pNode = nullptr;
    const std::string name = m_pScene->GetGlobalSettings().m_sDefaultCamera;
    for (int i = 0; i < 7; ++i)
        if (name == kProducerNames[i])
            return ProducerCamera(i);
    // Brings the camera up to the current time before handing it out. The cast is unchecked, so
    // m_vecCameraNodes must hold only nodes whose attribute is a camera.
    const auto Through = [this, &pNode](const fbx::Node* p) {
        pNode = p;
        auto* pCamera = static_cast<fbx::Camera*>(p->GetNodeAttribute());
        UpdateCameraFromAnimation(*p, *pCamera);
        return pCamera;
    };
    if (name == "Camera Switcher")
    {
        const fbx::Object* pSwitcher = nullptr;
        for (const auto& p : m_pScene->GetObjects())
            if (p->GetType() == fbx::ObjectType::CameraSwitcher)
            {
                pSwitcher = p.get();
                break;
            }
        if (pSwitcher == nullptr)
            return ProducerCamera(0);
        // The animated index counts from 1 and is truncated: 2.7 becomes 2 and selects
        // m_vecCameraNodes[1]. A value of 0 gives -1 and so the perspective producer camera, while
        // a switcher without a curve uses the first node. The 1e9 limit keeps the conversion to an
        // integer defined for huge values.
        double dIndex = 0.0;
        int64_t nIndex = 0;
        if (AnimatedValue(m_pCurrentLayer, pSwitcher, "CameraIndex", m_nCurrentTime, dIndex))
            nIndex = std::fabs(dIndex) < 1e9 ? static_cast<int64_t>(std::trunc(dIndex)) - 1 : -1;
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecCameraNodes.size())
            return ProducerCamera(0);
        return Through(m_vecCameraNodes[static_cast<size_t>(nIndex)]);
    }
    // Names are compared exactly, including case, and the first match wins.
    for (const fbx::Node* p : m_vecCameraNodes)
        if (p->GetName() == name)
            return Through(p);
    return ProducerCamera(0);
}

// Returns the picture's width over height. W and H receive the film size after the gate fit and P
// its H / W, which EvaluateCameraView needs to turn horizontal angles into vertical ones. The
// vertical and horizontal fits also store the new side in the camera, so the call is not a pure
// query.
double CFbxSceneLoader::FitFilm(fbx::Camera& camera, double& W, double& H, double& P) const
{
    namespace c = fbx::camera;
    const double p = camera.m_dPixelAspectRatio;
    double a = kDefaultAspect;
    // The two aspect fields mean different things per mode. With a pixel ratio of 1, a fixed
    // resolution of 1920 by 1080 gives 1.778; a fixed width takes the height relative to a width
    // of 1, so 0.5625 gives the same 1.778.
    switch (camera.m_nAspectRatioMode)
    {
    case c::kAspectWindowSize: a = camera.m_dAspectWidth / camera.m_dAspectHeight; break;
    case c::kAspectFixedRatio: a = camera.m_dAspectWidth; break;
    case c::kAspectFixedResolution: a = p * camera.m_dAspectWidth / camera.m_dAspectHeight; break;
    case c::kAspectFixedWidth: a = p / camera.m_dAspectHeight; break;
    case c::kAspectFixedHeight: a = p * camera.m_dAspectWidth; break;
    default: break;
    }
    // A zero or broken height (or width) would divide by zero.
    if (!UsableSize(a))
        a = kDefaultAspect;
    double q = 1.0 / a;
    H = camera.m_dFilmHeight;
    W = camera.m_dFilmWidth * camera.m_dFilmSqueezeRatio;
    if (!UsableSize(W) || !UsableSize(H))
    {
        // A film without a size is left as it is; the picture keeps the aspect.
        P = q;
        return 1.0 / q;
    }
    P = H / W;
    // Keeps the height and derives the width: a height of 1 with q = 0.5 gives a width of 2.
    // FitHorizontal does the reverse, and both refresh P because it depends on the changed side.
    const auto FitVertical = [&] {
        W = H / q;
        camera.m_dFilmWidth = W;
        P = H / W;
    };
    const auto FitHorizontal = [&] {
        H = W * q;
        camera.m_dFilmHeight = H;
        P = H / W;
    };
    switch (camera.m_nGateFit)
    {
    case c::kGateFitVertical: FitVertical(); break;
    case c::kGateFitHorizontal: FitHorizontal(); break;
    case c::kGateFitFill:
        // Either branch shortens the side that is too long for the picture, so the result lies
        // within the film. A 1 by 1 film with q = 0.5 becomes 1 by 0.5, and a 4 by 1 film becomes
        // 2 by 1.
        if (P > q)
            FitHorizontal();
        else if (P < q)
            FitVertical();
        break;
    case c::kGateFitOverscan:
        // Only the local W and H change here; unlike the other fits, the camera's film fields stay
        // untouched.
        if (W > H)
            H = W * q;
        else
            W = H / q;
        P = H / W;
        break;
    // The film's own shape replaces the picture's, so the returned aspect is W / H of the film.
    case c::kGateFitStretch: q = P; break;
    default: break;
    }
    return 1.0 / q;
}

// Writes out only when it returns true. Parts that cannot be computed come from m_LastGoodView, so
// calls depend on earlier ones.
bool CFbxSceneLoader::EvaluateCameraView(SFbxCameraView& out)
{
    const fbx::Node* pNode = nullptr;
    // This also applies the animation to the camera, so the camera's fields may be read only after
    // it.
    fbx::Camera* pCamera = FindActiveCamera(pNode);
    if (pCamera == nullptr)
        return false;
    fbx::Camera& camera = *pCamera;
    SFbxCameraView v;
    Vec eye = FromFbx(camera.m_vPosition);
    Vec centre = {0.0, 0.0, 0.0};
    Vec up = {0.0, 0.0, 1.0};
    double dDepthScale = 1.0;
    if (pNode == nullptr)
    {
        centre = FromFbx(camera.m_vInterestPosition);
    }
    else
    {
        const fbx::Matrix4 global = pNode->EvaluateGlobalTransform(m_pCurrentLayer, m_nCurrentTime);
        if (const fbx::Node* pTarget = pNode->GetLookAtTarget())
        {
            const fbx::Matrix4 target = pTarget->EvaluateGlobalTransform(m_pCurrentLayer, m_nCurrentTime);
            // With a target the camera aims at its position and up stays the world's Z.
            centre = {target.At(3, 0), target.At(3, 1), target.At(3, 2)};
        }
        else
        {
            const Vec translation = {global.At(3, 0), global.At(3, 1), global.At(3, 2)};
            // Without a target the node's X axis is the view direction and its Y axis is up. The
            // interest position only supplies the distance: a node at (10, 0, 0) with the interest
            // at the origin and X pointing along (0, 1, 0) looks at (10, 10, 0).
            const double d = Length(Sub(translation, FromFbx(camera.m_vInterestPosition)));
            const Vec forward = Axis(global, 0);
            centre = {forward[0] * d + eye[0], forward[1] * d + eye[1], forward[2] * d + eye[2]};
            up = Axis(global, 1);
        }
        fbx::Vector3 t, r, shear, s;
        double sign = 1.0;
        global.GetElements(t, r, shear, s, sign);
        // The clip distances follow the node's Z scale: a near plane of 10 under a scale of 2 lies
        // at 20. Producer cameras have no node and keep the factor 1.
        dDepthScale = s.z;
    }
    const Vec toCentre = Sub(centre, eye);
    const double dDistance = Length(toCentre);
    const Vec forward = dDistance > 0.0 ? Scale(toCentre, 1.0 / dDistance) : Vec{0.0, 0.0, 0.0};
    const Vec side = Cross(forward, up);
    const double dSide = Length(side);
    const Vec right = dSide > 0.0 ? Scale(side, 1.0 / dSide) : Vec{0.0, 0.0, 0.0};
    const double dRoll = camera.m_dRoll * kRadiansPerDegree;
    // Turns up towards right, about the view direction: at a roll of 90 degrees up becomes right.
    // This needs right computed from the unrolled up.
    up = {up[0] * std::cos(dRoll) + right[0] * std::sin(dRoll), up[1] * std::cos(dRoll) + right[1] * std::sin(dRoll),
          up[2] * std::cos(dRoll) + right[2] * std::sin(dRoll)};
    // The centre at the eye, or a forward along up, has no frame: the last good one stays.
    const bool bFrame = dDistance > 1e-12 * std::max(1.0, Length(eye)) && dSide > 1e-9 && Finite(eye) &&
                        Finite(centre) && Finite(up);
    // Eye, centre and up are replaced together, since a mix of vectors from two moments would give
    // a view that neither had.
    for (int k = 0; k < 3; ++k)
    {
        v.m_adEye[k] = bFrame ? eye[k] : m_LastGoodView.m_adEye[k];
        v.m_adCentre[k] = bFrame ? centre[k] : m_LastGoodView.m_adCentre[k];
        v.m_adUp[k] = bFrame ? up[k] : m_LastGoodView.m_adUp[k];
    }
    v.m_dNear = camera.m_dNearPlane * dDepthScale;
    v.m_dFar = camera.m_dFarPlane * dDepthScale;

    if (camera.m_eProjection != fbx::ProjectionType::Perspective)
    {
        v.m_bOrthographic = true;
        const double p = camera.m_dPixelAspectRatio;
        // A view height of zero counts as 1 because it is a divisor below.
        const double w = m_nViewWidth, h = m_nViewHeight > 0 ? m_nViewHeight : 1;
        // The shorter side of the view keeps the fixed extent and the longer one grows. With a
        // pixel ratio of 1, a 400 by 800 view gives right 178 and top 356; 800 by 400 gives right
        // 356 and top 178.
        if (w < h)
        {
            v.m_dOrthoRight = 178.0 * p;
            v.m_dOrthoTop = 178.0 * h / std::max(w, 1.0);
        }
        else
        {
            // A pixel ratio below 1 would truncate to 0 and collapse the box.
            double t = std::isfinite(p) ? std::trunc(p) : 0.0;
            if (t == 0.0)
                t = 1.0;
            v.m_dOrthoRight = 178.0 * (w * t) / h;
            v.m_dOrthoTop = 178.0;
        }
    }
    else
    {
        double W = 0.0, H = 0.0, P = 0.0;
        // Must come before the switch, which uses the fitted W and P.
        v.m_dAspect = FitFilm(camera, W, H, P);
        switch (camera.m_nApertureMode)
        {
        case fbx::camera::kApertureVertical: v.m_dFieldOfView = camera.m_dFieldOfView; break;
        case fbx::camera::kApertureHorizontal:
            // The view's angle is vertical, so a horizontal one is converted through the film's H
            // / W: 90 degrees with P = 0.5 gives 2 * atan(0.5), about 53.13 degrees.
            v.m_dFieldOfView = 2.0 * std::atan(P * std::tan(camera.m_dFieldOfView * kRadiansPerDegree / 2.0)) *
                               kDegreesPerRadian;
            break;
        case fbx::camera::kApertureFocalLength:
        {
            // The angle is taken anew from the fitted width, so a gate fit that changes the film
            // also changes the angle.
            const double dHorizontal = FieldOfView(camera.m_dFocalLength, UsableSize(W) ? W : camera.m_dFilmWidth);
            v.m_dFieldOfView =
                2.0 * std::atan(P * std::tan(dHorizontal * kRadiansPerDegree / 2.0)) * kDegreesPerRadian;
            break;
        }
        case fbx::camera::kApertureHorizontalAndVertical: v.m_dFieldOfView = camera.m_dFieldOfViewY; break;
        default: v.m_dFieldOfView = 0.0; break;
        }
        // The offset becomes a fraction of half the film, with the sign reversed: 0.5 on a film 2
        // wide gives -0.5. A film without a size gets no offset.
        v.m_dOffsetX = UsableSize(W) ? -2.0 * camera.m_dFilmOffsetX / W : 0.0;
        v.m_dOffsetY = UsableSize(H) ? -2.0 * camera.m_dFilmOffsetY / H : 0.0;
    }
    const bool bLens = std::isfinite(v.m_dFieldOfView) && std::isfinite(v.m_dAspect) && std::isfinite(v.m_dNear) &&
                       std::isfinite(v.m_dFar) && std::isfinite(v.m_dOffsetX) && std::isfinite(v.m_dOffsetY);
    // One non-finite value replaces the whole lens, so that angle, aspect and clip planes belong
    // together. Offsets are not remembered and go to zero.
    if (!bLens)
    {
        const SFbxCameraView& last = m_LastGoodView;
        v.m_dFieldOfView = last.m_dFieldOfView;
        v.m_dAspect = last.m_dAspect;
        v.m_dNear = last.m_dNear;
        v.m_dFar = last.m_dFar;
        v.m_dOffsetX = v.m_dOffsetY = 0.0;
    }
    // Frame and lens are remembered separately, so a broken lens does not keep a good frame from
    // being stored.
    if (bFrame)
    {
        std::copy(v.m_adEye, v.m_adEye + 3, m_LastGoodView.m_adEye);
        std::copy(v.m_adCentre, v.m_adCentre + 3, m_LastGoodView.m_adCentre);
        std::copy(v.m_adUp, v.m_adUp + 3, m_LastGoodView.m_adUp);
    }
    // An orthographic view computes no angle or aspect and must not overwrite those of the last
    // perspective view.
    if (bLens && !v.m_bOrthographic)
    {
        m_LastGoodView.m_dFieldOfView = v.m_dFieldOfView;
        m_LastGoodView.m_dAspect = v.m_dAspect;
        m_LastGoodView.m_dNear = v.m_dNear;
        m_LastGoodView.m_dFar = v.m_dFar;
    }
    out = v;
    return true;
}

// Without a camera or with an orthographic one the four arguments are left untouched, so the
// caller has to initialise them.
void CFbxSceneLoader::GetCameraFrame(float& fFieldOfView, float& fAspect, float& fNear, float& fFar)
{
    SFbxCameraView view;
    if (!EvaluateCameraView(view) || view.m_bOrthographic)
        return;
    fFieldOfView = static_cast<float>(view.m_dFieldOfView);
    fAspect = static_cast<float>(view.m_dAspect);
    fNear = static_cast<float>(view.m_dNear);
    fFar = static_cast<float>(view.m_dFar);
}

bool CFbxSceneLoader::GetCameraLookAt(double adEye[3], double adCentre[3], double adUp[3])
{
    SFbxCameraView view;
    if (!EvaluateCameraView(view))
        return false;
    std::copy(view.m_adEye, view.m_adEye + 3, adEye);
    std::copy(view.m_adCentre, view.m_adCentre + 3, adCentre);
    std::copy(view.m_adUp, view.m_adUp + 3, adUp);
    return true;
}

// Gives -1 when there is no perspective camera. It reads the fit directly, without the last good
// values EvaluateCameraView would put in.
float CFbxSceneLoader::GetCameraAspect()
{
    const fbx::Node* pNode = nullptr;
    fbx::Camera* pCamera = FindActiveCamera(pNode);
    if (pCamera == nullptr || pCamera->m_eProjection != fbx::ProjectionType::Perspective)
        return -1.0f;
    double W = 0.0, H = 0.0, P = 0.0;
    return static_cast<float>(FitFilm(*pCamera, W, H, P));
}
