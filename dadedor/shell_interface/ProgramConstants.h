#pragma once
// Texts and numbers that the program's windows share, read by name. Those of the model, its
// files and its exports live beside their users in the lower layers (the node core's "Forces:"
// prefix and "Generated" choice, the document's missing-attribute text "&$UNKNOWN&$").

// File-dialog filter of the mesh pane's import and add commands; a dragged file is accepted
// when its extension occurs in it.
inline constexpr const char* kMeshImportFilter =
    "Supported meshes (*.vxm *.obj *.vrt *.fbx *.xml);;Sylvaform mesh (*.vxm);;Wavefront object (*.obj);;"
    "Autodesk FBX (*.fbx);;Sylvaform raw file (*.xml);;All files (*.*)";
// Modification times in the open dialog's file list (two blanks after the A).
inline constexpr const char* kOpenDialogDateTimeFormat = "h:mmA  d MMM yyyy";
// The three forces that the sketch pad adds when it makes generators.
inline constexpr const char* kSketchForceNames[3] = {"Down", "Return", "Up"};
// Suffixes of the labels of the in-view property handles.
inline constexpr const char* kHandleRangeSuffix = " (+/-)";
inline constexpr const char* kHandleOffsetSuffix = " (offset)";
inline constexpr const char* kHandleParentCurveSuffix = " (parent curve)";
// The two colours of the curve editor's drawing (RGBA).
inline constexpr float kCurveEditorColourA[4] = {0.616f, 0.753f, 0.447f, 1.0f};
inline constexpr float kCurveEditorColourB[4] = {0.49f, 0.588f, 0.647f, 1.0f};

// Box, link and label geometry of the generation editor's graph, from its base sizes.
namespace GenerationEditorLayout {
inline constexpr float kBaseA = 1.0f;
inline constexpr float kBaseB = 0.4f;
inline constexpr float kBaseC = 1.32f;
inline constexpr float kBaseD = -2.5f;
inline constexpr float kValues[] = {0.95f, -0.1f, 4.0f, kBaseB * 0.5f, 0.5f, 0.15f, kBaseC * 0.5f, kBaseC * 1.5f};
inline constexpr float kLeftAnchor[2] = {-kBaseC * 1.5f, kBaseD * 0.75f};
inline constexpr float kRightAnchor[2] = {kBaseC * 1.5f, kBaseD * 0.75f};
} // namespace GenerationEditorLayout

// The two sizes of the level-of-detail bar the tree window draws between "Low" and "High".
inline constexpr float kLodBarInnerSize = 9.75f + 5.0f;
inline constexpr float kLodBarOuterSize = 9.75f * 2.0f + 10.0f;
