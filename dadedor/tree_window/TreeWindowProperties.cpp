// The tree window's view properties: their table, and how each drives the display system.
#include <cfloat>
#include <vector>

#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumPackedColor.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"
#include "platform/fbx/FbxScene.h"

namespace
{

// Decides which type of property CreateViewProperties makes for a row and which of the row's
// fields it reads.
enum EKind
{
    K_BOOL,
    K_INT,
    K_REAL,
    K_CHOICE,
    K_COLOR,
    K_FILE,
    K_ACTION
};

// One row describes one view property. The default is a float for every kind that uses it:
// non-zero means true for K_BOOL, and for K_CHOICE it is an index into the choices. The limits
// count only for K_INT and K_REAL, the choices only for K_CHOICE and the packed colour only for
// K_COLOR.
struct SViewPropertyRow
{
    const char* m_pszName;
    EKind m_eKind;
    float m_fDefault;
    float m_fLow;
    float m_fHigh;
    std::vector<std::string> m_vChoices;
    uint32_t m_uiColor;
};

// The row's position is the property's number: row i fills slot i of m_vViewProperties, which the
// VP_ constants index. A row inserted, removed or moved here needs the same change in those
// constants, otherwise a property drives the wrong setting. The table is built on the first call
// and then shared.
const std::vector<SViewPropertyRow>& Rows()
{
    static const std::vector<SViewPropertyRow> rows = {
        {"Viewport:Layout", K_CHOICE, 0, 0, 0, {"One", "Four", "Two (over under)", "Two (side by side)"}, 0},
        {"Viewport:Background:Style", K_CHOICE, 0, 0, 0,
         {"Ambient light", "Solid color", "Full frame image", "Letterboxed image", "Stretched image",
          "Spherical panorama"},
         0},
        // (0.2, 0.3, 0.4), red in the low byte.
        {"Viewport:Background:Color", K_COLOR, 0, 0, 0, {}, 0xff664d33u},
        {"Viewport:Background:Image", K_FILE, 0, 0, 0, {}, 0},
        {"Viewport:Background:Panorama Adjustments:Brightness", K_REAL, 0, -1, 1, {}, 0},
        {"Viewport:Background:Panorama Adjustments:Contrast", K_REAL, 0, -1, 1, {}, 0},
        {"Viewport:Background:Panorama Adjustments:Rotation", K_REAL, 0, -6.2831855f, 6.2831855f, {}, 0},
        {"Viewport:Show grid", K_BOOL, 1, 0, 0, {}, 0},
        {"Viewport:Grid lines color", K_COLOR, 0, 0, 0, {}, 0xff666666u},
        {"Viewport:Grid spacing", K_INT, 10, 1, 100000, {}, 0},
        {"Viewport:Grid:Line style", K_CHOICE, 0, 0, 0, {"Lines", "Points", "Crosshairs"}, 0},
        {"Viewport:Grid:Apply changes to all projections", K_BOOL, 1, 0, 0, {}, 0},
        {"Viewport:Grid:Translation snap enabled", K_BOOL, 0, 0, 0, {}, 0},
        {"Viewport:Grid:Translation snap spacing", K_REAL, 1, 0.0001f, FLT_MAX, {}, 0},
        {"Viewport:Grid:Rotation snap enabled", K_BOOL, 0, 0, 0, {}, 0},
        {"Viewport:Grid:Rotation snap units", K_REAL, 5, 0.0001f, 360, {}, 0},
        {"Viewport:Grid:Scale snap enabled", K_BOOL, 0, 0, 0, {}, 0},
        {"Viewport:Grid:Scale snap units", K_REAL, 0.1f, 0.0001f, FLT_MAX, {}, 0},
        {"Viewport:Show labels", K_CHOICE, 0, 0, 0, {"Always", "Only when multiple viewports are visible", "Never"}, 0},
        {"Viewport:Show ground", K_BOOL, 1, 0, 0, {}, 0},
        {"Viewport:Show height", K_BOOL, 1, 0, 0, {}, 0},
        {"Viewport:Show light", K_BOOL, 0, 0, 0, {}, 0},
        {"Viewport:Show axis indicator", K_BOOL, 1, 0, 0, {}, 0},
        {"Viewport:Camera FBX file", K_FILE, 0, 0, 0, {}, 0},
        {"Frustum:Automatic clipping planes", K_BOOL, 1, 0, 0, {}, 0},
        {"Frustum:Manual near clipping plane", K_REAL, 0.1f, 0.0001f, FLT_MAX, {}, 0},
        {"Frustum:Manual far clipping plane", K_REAL, 100, 0.0001f, FLT_MAX, {}, 0},
        {"Frustum:Near clipping plane scale", K_REAL, 1, 0.0001f, FLT_MAX, {}, 0},
        {"Frustum:Far clipping plane scale", K_REAL, 1, 0.0001f, FLT_MAX, {}, 0},
        {"Frustum:Update automatic planes now", K_ACTION, 0, 0, 0, {}, 0},
        {"Frustum:Fog start", K_REAL, 1, 0, 1, {}, 0},
        {"Frustum:Fog exponent", K_REAL, 1, 0, FLT_MAX, {}, 0},
        {"General Rendering:3D icons", K_CHOICE, 2, 0, 0, {"None", "Selected only", "All"}, 0},
        {"General Rendering:3D icon scale", K_REAL, 1, 0, FLT_MAX, {}, 0},
        {"General Rendering:Frustum culling", K_BOOL, 1, 0, 0, {}, 0},
        {"General Rendering:Level of detail", K_BOOL, 1, 0, 0, {}, 0},
        {"General Rendering:Initialize", K_CHOICE, 0, 0, 0, {"Common render states", "No render states"}, 0},
        {"General Rendering:Alpha test value", K_REAL, 0.1f, 0, 1, {}, 0},
        {"General Rendering:Conserve graphics card memory", K_BOOL, 0, 0, 0, {}, 0},
        {"General Rendering:Render States:Lighting", K_BOOL, 0, 0, 0, {}, 0},
        {"General Rendering:Render States:Wireframe", K_BOOL, 0, 0, 0, {}, 0},
        {"General Rendering:Render States:Texture mapping", K_BOOL, 1, 0, 0, {}, 0},
        {"General Rendering:Render States:Backface culling", K_BOOL, 0, 0, 0, {}, 0},
        {"General Rendering:Render States:Line width", K_REAL, 1, 0.1f, 100, {}, 0},
        {"General Rendering:Render States:Line smooth", K_BOOL, 1, 0, 0, {}, 0},
        {"General Rendering:Render States:Point size", K_REAL, 2, 0.1f, 100, {}, 0},
        {"General Rendering:Render States:Point smooth", K_BOOL, 1, 0, 0, {}, 0},
        {"Miscellaneous:Print scene graph", K_BOOL, 0, 0, 0, {}, 0},
        {"Miscellaneous:Zoom selected bias", K_REAL, 1, 0.01f, 100, {}, 0},
        {"Miscellaneous:Check for OpenGL errors on each object", K_BOOL, 0, 0, 0, {}, 0},
        {"Screenshot Safe Frame:Show", K_BOOL, 0, 0, 0, {}, 0},
        {"Screenshot Safe Frame:Width", K_INT, 16, 1, 100000, {}, 0},
        {"Screenshot Safe Frame:Height", K_INT, 9, 1, 100000, {}, 0},
        {"Capture Camera:Style", K_CHOICE, 0, 0, 0, {"None", "Interactive", "Sequence render"}, 0},
        {"Capture Camera:Left X", K_REAL, 0, -FLT_MAX, FLT_MAX, {}, 0},
        {"Capture Camera:Left Y", K_REAL, 0, -FLT_MAX, FLT_MAX, {}, 0},
        {"Capture Camera:Middle X", K_REAL, 0, -FLT_MAX, FLT_MAX, {}, 0},
        {"Capture Camera:Middle Y", K_REAL, 0, -FLT_MAX, FLT_MAX, {}, 0},
        {"Screenshot Assist:Enabled", K_BOOL, 0, 0, 0, {}, 0},
        {"Screenshot Assist:Variations:Hue", K_REAL, 0, 0, 1, {}, 0},
        {"Screenshot Assist:Variations:Saturation", K_REAL, 0, 0, 1, {}, 0},
        {"Screenshot Assist:Variations:Value", K_REAL, 0, 0, 1, {}, 0},
        {"Screenshot Assist:Boosts:Hue", K_REAL, 0, -1, 1, {}, 0},
        {"Screenshot Assist:Boosts:Saturation", K_REAL, 0, -1, 1, {}, 0},
        {"Screenshot Assist:Boosts:Value", K_REAL, 0, -1, 1, {}, 0},
        {"Screenshot Assist:Boosts:Normal", K_REAL, 0, -1, 1, {}, 0},
        {"Screenshot Assist:Seed", K_REAL, 0, 0, FLT_MAX, {}, 0},
        {"Screenshot Assist:Variations:Chance", K_REAL, 0, 0, 1, {}, 0},
        {"User Shader Constant 1:X", K_REAL, 0, -FLT_MAX, FLT_MAX, {}, 0},
        {"User Shader Constant 1:Y", K_REAL, 0, -FLT_MAX, FLT_MAX, {}, 0},
        {"User Shader Constant 1:Z", K_REAL, 0, -FLT_MAX, FLT_MAX, {}, 0},
        {"User Shader Constant 1:W", K_REAL, 0, -FLT_MAX, FLT_MAX, {}, 0},
    };
    return rows;
}

LumColorRGBA Unpack(uint32_t uiBits)
{
    float af[4];
    LumUnpackColor(uiBits, af);
    return {af[0], af[1], af[2], af[3]};
}

} // namespace


// Gives null for a number outside the table. The returned text lives as long as the static table.
const char* ViewPropertyName(int nProperty)
{
    const auto& rows = Rows();
    return nProperty >= 0 && nProperty < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(nProperty)].m_pszName
                                                                       : nullptr;
}

// Creates one property per table row and gives it its limits and default. It has to run before the
// other view property methods can do anything, since until then ViewProperty finds an empty list
// and returns null.
void CTreeWindow::CreateViewProperties()
{
    const auto& rows = Rows();
    // Catches a row count that differs from the constants; it cannot notice two rows that have
    // changed places.
    LUM_ASSERT(rows.size() == VP_COUNT);
    // Slots start as null, and a slot stays null if its property could not be created. The methods
    // below therefore test what ViewProperty returns.
    m_vViewProperties.assign(rows.size(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const SViewPropertyRow& row = rows[i];
        LumProperty* p = nullptr;
        switch (row.m_eKind)
        {
        case K_BOOL:
            p = CreateProperty(row.m_pszName, LUM_PROPERTY_BOOLEAN, true);
            if (p != nullptr)
                p->SetBool(row.m_fDefault != 0.0f);
            break;
        case K_INT:
            p = CreateProperty(row.m_pszName, LUM_PROPERTY_INTEGER, true);
            if (p != nullptr)
            {
                // The limits go in before the default, for integers and reals alike, so the
                // default is set on a property that already has its range.
                p->SetClamp(static_cast<int>(row.m_fLow), static_cast<int>(row.m_fHigh));
                p->SetInt(static_cast<int32_t>(row.m_fDefault));
            }
            break;
        case K_REAL:
            p = CreateProperty(row.m_pszName, LUM_PROPERTY_REAL, true);
            if (p != nullptr)
            {
                p->SetClampFloat(row.m_fLow, row.m_fHigh);
                p->SetFloat(row.m_fDefault);
            }
            break;
        case K_CHOICE:
            p = CreateProperty(row.m_pszName, LUM_PROPERTY_INTEGER, true);
            if (p != nullptr)
            {
                // A choice is stored as an integer index with its texts attached. The default of 2
                // for "3D icons" thus means "All".
                p->SetOptions(row.m_vChoices, {});
                p->SetRawInt(static_cast<int32_t>(row.m_fDefault));
            }
            break;
        case K_COLOR:
            p = CreateProperty(row.m_pszName, LUM_PROPERTY_COLOR, true);
            // The packed bits go in unchanged through a signed integer. A colour with full alpha
            // turns negative on the way, and reading m_uiBits gives the same bits back.
            if (p != nullptr)
                p->SetRawInt(static_cast<int32_t>(row.m_uiColor));
            break;
        case K_FILE:
            p = CreateProperty(row.m_pszName, LUM_PROPERTY_FILENAME, true);
            break;
        case K_ACTION:
            // An action holds no setting: it gets no default, and OnActionProperty responds to it.
            p = CreateProperty(row.m_pszName, LUM_PROPERTY_BOOLEAN, false);
            break;
        }
        // Setting the default must not look like an edit, otherwise Update would apply the
        // property and ask for a redraw because of it.
        if (p != nullptr)
            p->SetChanged(false);
        m_vViewProperties[i] = p;
    }
}

LumProperty* CTreeWindow::ViewProperty(int nProperty) const
{
    return nProperty >= 0 && nProperty < static_cast<int>(m_vViewProperties.size())
               ? m_vViewProperties[static_cast<size_t>(nProperty)]
               : nullptr;
}

// Passes one property's current value to the display system. A missing property is ignored. No
// redraw is requested here, so Update can apply several changes and ask once.
void CTreeWindow::ApplyViewProperty(int nProperty)
{
    LumProperty* p = ViewProperty(nProperty);
    if (p == nullptr)
        return;
    // Reads another property of the same group, with 0 standing in for one that is missing.
    const auto real = [&](int n) { return ViewProperty(n) != nullptr ? static_cast<float>(ViewProperty(n)->GetFloat()) : 0.0f; };
    const bool bOn = p->GetInt() != 0;
    const float fValue = static_cast<float>(p->GetFloat());
    C3dDisplaySystem& d = m_display;
    switch (nProperty)
    {
    case VP_LAYOUT:
        d.SetLayout(p->GetInt());
        break;
    case VP_BACKGROUND_STYLE:
        d.m_nBackgroundStyle = p->GetInt();
        break;
    case VP_BACKGROUND_COLOR:
        d.SetBackgroundColor(Unpack(p->GetRawValue().m_uiBits));
        break;
    case VP_BACKGROUND_IMAGE:
    {
        std::string path = p->GetString();
        // Only this exact bare name is redirected to the application's data folder; any other path
        // is used as given.
        if (path == "background_gradient.png")
        {
            LumSysApp* pApp = LumSysApp::GetInstance();
            path = (pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) + "/../app_data/background_gradient.png";
        }
        // The path is only left for the display system to pick up; the image is not loaded here.
        d.m_sPendingBackgroundImage = path;
        break;
    }
    case VP_PANORAMA_BRIGHTNESS:
    case VP_PANORAMA_CONTRAST:
    case VP_PANORAMA_ROTATION:
        // The three adjustments travel together, so a change to one sends all of them. Contrast
        // comes before brightness in the call, unlike in the table.
        d.SetBackgroundPanorama(real(VP_PANORAMA_CONTRAST), real(VP_PANORAMA_BRIGHTNESS), real(VP_PANORAMA_ROTATION));
        break;
    case VP_SHOW_GRID:
        d.SetShowGrid(bOn);
        break;
    case VP_GRID_COLOR:
        d.SetGridColor(Unpack(p->GetRawValue().m_uiBits));
        break;
    case VP_GRID_SPACING:
        d.SetGridSpacing(p->GetInt());
        break;
    case VP_GRID_LINE_STYLE:
        d.SetGridLineStyle(p->GetInt());
        break;
    case VP_GRID_ALL_PANES:
        d.SetApplyToAllPanes(bOn);
        break;
    case VP_TRANSLATION_SNAP:
        d.SetTranslationSnap(bOn);
        break;
    case VP_TRANSLATION_SPACING:
        d.SetTranslationSnapSpacing(fValue);
        break;
    case VP_ROTATION_SNAP:
        d.SetRotationSnap(bOn);
        break;
    case VP_ROTATION_UNITS:
        d.SetRotationSnapUnits(fValue);
        break;
    case VP_SCALE_SNAP:
        d.SetScaleSnap(bOn);
        break;
    case VP_SCALE_UNITS:
        d.SetScaleSnapUnits(fValue);
        break;
    case VP_SHOW_LABELS:
        d.m_nShowLabels = p->GetInt();
        break;
    case VP_SHOW_GROUND:
        d.m_bShowGround = bOn;
        break;
    case VP_SHOW_HEIGHT:
        d.m_bShowHeight = bOn;
        break;
    case VP_SHOW_LIGHT:
        d.m_bShowLight = bOn;
        break;
    case VP_SHOW_AXIS:
        d.m_bShowAxis = bOn;
        break;
    case VP_CAMERA_FBX_FILE:
        // The file is read only if its path differs from the one already read. Without this test,
        // applying all properties would load the file again and put the view back on its first
        // camera.
        if (p->GetString() != m_sFbxCameraPath)
            ReadFbxCameras(p->GetString());
        break;
    case VP_AUTOMATIC_CLIPPING:
        d.m_bAutomaticClipping = bOn;
        break;
    case VP_MANUAL_NEAR:
        d.m_fManualNear = fValue;
        break;
    case VP_MANUAL_FAR:
        d.m_fManualFar = fValue;
        break;
    case VP_NEAR_SCALE:
        d.m_fNearScale = fValue;
        break;
    case VP_FAR_SCALE:
        d.m_fFarScale = fValue;
        break;
    case VP_FOG_START:
        d.m_fFogStart = fValue;
        break;
    case VP_FOG_EXPONENT:
        d.m_fFogExponent = fValue;
        break;
    case VP_ICONS:
        d.SetIconMode(p->GetInt());
        break;
    case VP_ICON_SCALE:
        d.SetIconScale(fValue);
        break;
    case VP_FRUSTUM_CULLING:
        d.m_bFrustumCulling = bOn;
        break;
    case VP_LEVEL_OF_DETAIL:
        d.m_bLevelOfDetail = bOn;
        break;
    case VP_INITIALIZE:
        d.m_nInitialiseMode = p->GetInt();
        break;
    case VP_ALPHA_TEST_VALUE:
        d.m_fAlphaTestValue = fValue;
        break;
    case VP_LIGHTING:
        d.m_bLighting = bOn;
        break;
    case VP_WIREFRAME:
        d.m_bWireframe = bOn;
        break;
    case VP_TEXTURE_MAPPING:
        d.m_bTextureMapping = bOn;
        break;
    case VP_BACKFACE_CULLING:
        d.m_bBackfaceCulling = bOn;
        break;
    case VP_LINE_WIDTH:
        d.m_fLineWidth = fValue;
        break;
    case VP_LINE_SMOOTH:
        d.m_bLineSmooth = bOn;
        break;
    case VP_POINT_SIZE:
        d.m_fPointSize = fValue;
        break;
    case VP_POINT_SMOOTH:
        d.m_bPointSmooth = bOn;
        break;
    case VP_PRINT_SCENE_GRAPH:
        d.m_bPrintSceneGraph = bOn;
        break;
    case VP_ZOOM_BIAS:
        d.m_fZoomBias = fValue;
        break;
    case VP_CHECK_GL_ERRORS:
        d.m_bCheckGlErrors = bOn;
        break;
    case VP_CAPTURE_STYLE:
    case VP_CAPTURE_LEFT_X:
    case VP_CAPTURE_LEFT_Y:
    case VP_CAPTURE_MIDDLE_X:
    case VP_CAPTURE_MIDDLE_Y:
    {
        LumProperty* pStyle = ViewProperty(VP_CAPTURE_STYLE);
        // A change to any of the five capture properties sends the full set to the panes. The
        // first argument is true only for style 1, "Interactive"; both "None" and "Sequence
        // render" send false.
        d.BroadcastToPaneViews(pStyle != nullptr && pStyle->GetInt() == 1, real(VP_CAPTURE_LEFT_X),
                               real(VP_CAPTURE_LEFT_Y), real(VP_CAPTURE_MIDDLE_X), real(VP_CAPTURE_MIDDLE_Y));
        break;
    }
    default:
        // Read where they are used (safe frame, screenshot and user constants, memory).
        break;
    }
}

// Pushes every property to the display whether or not it has changed. The screenshot and user
// constants need the extra call because ApplyViewProperty leaves them to its default case.
void CTreeWindow::ApplyAllViewProperties()
{
    for (int i = 0; i < VP_COUNT; ++i)
        ApplyViewProperty(i);
    ApplyScreenshotConstants();
}

// Copies the screenshot assist settings and the user constants into the model's draw state. The
// slot numbers are a fixed layout for whatever reads the array, so a new value must not shift the
// existing ones.
void CTreeWindow::ApplyScreenshotConstants()
{
    SModelDrawState& state = GetModel().GetDrawState();
    const auto real = [&](int n) { return ViewProperty(n) != nullptr ? static_cast<float>(ViewProperty(n)->GetFloat()) : 0.0f; };
    LumProperty* pEnabled = ViewProperty(VP_ASSIST_ENABLED);
    float* a = state.m_afScreenshotAssist;
    a[0] = pEnabled != nullptr && pEnabled->GetInt() != 0 ? 1.0f : 0.0f;
    // The hue variation is halved, so the property's full range of 0 to 1 arrives as 0 to 0.5. The
    // other variations go through unscaled.
    a[1] = real(VP_ASSIST_VARIATION_HUE) * 0.5f;
    a[2] = real(VP_ASSIST_VARIATION_SATURATION);
    a[3] = real(VP_ASSIST_VARIATION_VALUE);
    a[4] = real(VP_ASSIST_BOOST_HUE);
    a[5] = real(VP_ASSIST_BOOST_SATURATION);
    a[6] = real(VP_ASSIST_BOOST_VALUE);
    a[7] = real(VP_ASSIST_BOOST_NORMAL);
    // The seed is rescaled by a fixed divisor: a seed of 0.94 is stored as 2.
    a[8] = real(VP_ASSIST_SEED) / 0.47f;
    a[9] = real(VP_ASSIST_CHANCE);
    a[10] = a[11] = 0.0f;
    // Relies on the X, Y, Z and W constants being consecutive numbers, in the same order as their
    // rows at the end of the table.
    for (int i = 0; i < 4; ++i)
        state.m_afUserConstants[i] = real(VP_USER_CONSTANT_X + i);
}

void CTreeWindow::Update()
{
    // Every frame refreshes the view properties: only a change asks for another frame, so an
    // idle view draws nothing.
    bool bChanged = false;
    for (int i = 0; i < VP_COUNT; ++i)
    {
        LumProperty* p = ViewProperty(i);
        // Only properties marked as changed are applied, in table order.
        if (p != nullptr && p->IsChanged())
        {
            ApplyViewProperty(i);
            bChanged = true;
        }
    }
    // Runs on every call, as these values have no case in ApplyViewProperty. A change to one of
    // them still asks for a redraw through the loop above.
    ApplyScreenshotConstants();
    // A pane number waiting here is applied once, and -1 means that none is waiting. It comes
    // after the property loop, so a layout changed in the same call is already in place when the
    // pane is chosen.
    if (m_nLoadedPane >= 0)
    {
        m_display.SetCurrentPane(m_nLoadedPane);
        m_nLoadedPane = -1;
        bChanged = true;
    }
    if (bChanged)
        RequestViewUpdate();
}

// True only for "Update automatic planes now". The null test matters: if that property had not
// been created, ViewProperty would return null too, and a null argument would otherwise match it.
bool CTreeWindow::IsActionProperty(LumProperty* pProperty)
{
    return pProperty != nullptr && pProperty == ViewProperty(VP_UPDATE_PLANES);
}

void CTreeWindow::OnActionProperty(LumProperty* pProperty)
{
    if (pProperty != nullptr && pProperty == ViewProperty(VP_UPDATE_PLANES))
    {
        // Recomputing the scene extents does not count as a property change in Update, so the
        // redraw is requested here.
        m_display.UpdateSceneExtents();
        RequestViewUpdate();
    }
}

// Reads the colour from the property and not from the display, so the temporary colour of an
// off-screen render does not show up here. Without the property it falls back to the same packed
// value as the table's default.
void CTreeWindow::GetBackgroundColor(float afOut[4])
{
    LumProperty* p = ViewProperty(VP_BACKGROUND_COLOR);
    const LumColorRGBA color = Unpack(p != nullptr ? p->GetRawValue().m_uiBits : 0xff664d33u);
    afOut[0] = color.r;
    afOut[1] = color.g;
    afOut[2] = color.b;
    afOut[3] = color.a;
}

LumColorRGBA CTreeWindow::GetClearColor()
{
    float a[4];
    GetBackgroundColor(a);
    return {a[0], a[1], a[2], a[3]};
}

// Stores the path and reads the file at once, even if the same path was read before, which lets a
// file that has changed on disk be loaded again. ReadFbxCameras records the path, so the
// ApplyViewProperty call that follows finds it unchanged and does not read the file a second time.
// Nothing happens if the property is missing.
void CTreeWindow::ApplyCameraFbxFile(const std::string& path)
{
    if (LumProperty* p = ViewProperty(VP_CAMERA_FBX_FILE))
    {
        p->SetString(path);
        ReadFbxCameras(path);
        ApplyViewProperty(VP_CAMERA_FBX_FILE);
    }
}

// Replaces the window's camera scene with the one in path and puts the current view on its first
// camera. An empty path just unloads the old scene. After a failed load no scene is held; a file
// without cameras stays loaded but leaves the projection as it was.
void CTreeWindow::ReadFbxCameras(const std::string& path)
{
    if (m_pFbxCameraScene != nullptr)
        CloseFbxScene(*m_pFbxCameraScene);
    m_pFbxCameraScene.reset();
    // Recorded before the load is tried, so a file that cannot be read is not tried again each
    // time the property is applied.
    m_sFbxCameraPath = path;
    if (path.empty())
        return;
    // The new scene stays in a local holder until it has loaded, so a failed load never reaches
    // m_pFbxCameraScene.
    auto pHolder = std::make_unique<CFbxSceneHolder>();
    OpenFbxScene(*pHolder, path, false);
    CFbxSceneLoader& loader = *pHolder->m_pLoader;
    if (!loader.LoadFile())
    {
        LumSysApp::PrintMessage("<warning>No FBX cameras could be read from \"%s\": %s.\n", path.c_str(),
                                loader.GetError().c_str());
        return;
    }
    // Only ownership moves. The holder stays where it is in memory, so the loader reference taken
    // above remains valid for the lines below.
    m_pFbxCameraScene = std::move(pHolder);
    if (loader.GetCameraNodes().empty())
    {
        LumSysApp::PrintMessage("<warning>\"%s\" holds no cameras.\n", path.c_str());
        return;
    }
    const std::string name = loader.GetCameraNodes().front()->GetName();
    // The loader and the display each keep their own idea of the current camera, so both are told
    // the same name. ChooseFbxCamera does the same.
    loader.SetCurrentCamera(name.c_str());
    m_display.SetPaneProjection(5, nullptr, name);
    // A file may have no animation; if it has some, the first stack is selected.
    if (!loader.GetAnimStackNames().empty())
        loader.SelectAnimationStack(0);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

// Lists the cameras in the loader's order and gives an empty list without a scene. The positions
// are the indices that the camera menu passes to ChooseFbxCamera.
std::vector<std::string> CTreeWindow::FbxCameraNames() const
{
    std::vector<std::string> names;
    if (m_pFbxCameraScene != nullptr && m_pFbxCameraScene->m_pLoader != nullptr)
        for (const fbx::Node* pNode : m_pFbxCameraScene->m_pLoader->GetCameraNodes())
            names.push_back(pNode->GetName());
    return names;
}

// Switches the view to the camera at nIndex in FbxCameraNames and returns false for an index
// outside that list.
bool CTreeWindow::ChooseFbxCamera(int nIndex)
{
    const std::vector<std::string> names = FbxCameraNames();
    // This test also covers a missing scene or loader: the list is empty then, so no index passes
    // and the pointers below are not reached.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= names.size())
        return false;
    const std::string& name = names[static_cast<size_t>(nIndex)];
    m_pFbxCameraScene->m_pLoader->SetCurrentCamera(name.c_str());
    m_display.SetPaneProjection(5, nullptr, name);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
    return true;
}

// Returns the background to choice 0, "Ambient light", and hands it to the display directly
// without waiting for Update to notice the change.
void CTreeWindow::ResetBackgroundStyle()
{
    if (LumProperty* p = ViewProperty(VP_BACKGROUND_STYLE))
    {
        p->SetRawInt(0);
        ApplyViewProperty(VP_BACKGROUND_STYLE);
    }
}

// Gives the display's size or, if bConstrained is set and the safe frame is shown, the same width
// with a height that follows the frame's proportions. The frame's width and height act only as a
// ratio, so 16 by 9 and 32 by 18 give the same result. The height is not limited to the display's
// own: a 1 by 2 frame on a width of 1000 gives 2000.
void CTreeWindow::GetViewportSize(int32_t& nWidth, int32_t& nHeight, bool bConstrained)
{
    nWidth = m_display.GetWidth();
    nHeight = m_display.GetHeight();
    LumProperty* pShow = ViewProperty(VP_SAFE_FRAME_SHOW);
    LumProperty* pWidth = ViewProperty(VP_SAFE_FRAME_WIDTH);
    LumProperty* pHeight = ViewProperty(VP_SAFE_FRAME_HEIGHT);
    if (!bConstrained || pShow == nullptr || pShow->GetInt() == 0 || pWidth == nullptr || pHeight == nullptr)
        return;
    const int32_t nFrameWidth = pWidth->GetInt();
    // A width of 1920 with a 16 by 9 frame gives 1920 * 9 / 16 = 1080, and fractions are cut off,
    // so 1000 gives 562. The product is formed in 64 bits because the frame height may be as large
    // as 100000, which would overflow 32 bits at ordinary widths.
    if (nFrameWidth > 0)
        nHeight = static_cast<int32_t>(static_cast<int64_t>(nWidth) * pHeight->GetInt() / nFrameWidth);
}
