#pragma once
// Attaches the overlay drawing of the kinds that have one (dadedor/tree_model/NodeKindDrawing.h),
// one function per drawing folder; AttachKindDrawings calls them all, once at start-up from
// InstallModelDrawHooks.
void AttachKindDrawings();

void AttachBranchDrawing();   // draw/branch/BranchKindDraw.cpp
void AttachSpineDrawing();    // draw/spine/SpineKindDraw.cpp
void AttachSurfaceDrawings(); // draw/surfaces/SurfaceKindsDraw.cpp
void AttachLeafDrawing();     // draw/leaves/LeafKindDraw.cpp
void AttachDetailDrawings();  // draw/details/DetailKindsDraw.cpp
