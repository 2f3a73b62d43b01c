#pragma once
// The three process-wide navigation preferences that all code turning mouse motion
// into panning, rotating or zooming reads. All false at start; the main window sets them from
// the stored preferences when it starts and again when its preferences dialog is accepted.
// No lock: written on the GUI thread only.

void SetGlobalDisplayFlags(bool bReversePanning, bool bReverseRotating, bool bReverseZooming);
void GetGlobalDisplayFlags(bool& bReversePanning, bool& bReverseRotating, bool& bReverseZooming);
