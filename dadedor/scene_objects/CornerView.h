#pragma once
// The view of the small corner indicators (light, axis): seen from 3.1 units along the pane
// camera's view. r, u and b are the camera matrix's rows right, up and back; the facing matrix
// turns labels towards the viewer.

// Switches GL lights 0 to 6 off and light 7 on, white, at the eye (placed under an identity
// model-view, which it leaves current). GUI thread, current context; defined in LightDraw.cpp.
void UseCornerEyeLight();

struct SCornerView
{
    explicit SCornerView(const float afCamera[16])
        : r{afCamera[0], afCamera[4], afCamera[8]},
          u{afCamera[1], afCamera[5], afCamera[9]},
          b{afCamera[2], afCamera[6], afCamera[10]},
          afView{r[0], u[0], b[0], 0, r[1], u[1], b[1], 0, r[2], u[2], b[2], 0, 0, 0, -3.1f, 1},
          afFacing{r[0], r[1], r[2], 0, u[0], u[1], u[2], 0, -b[0], -b[1], -b[2], 0, 0, 0, 0, 1}
    {
    }
    float r[3];
    float u[3];
    float b[3];
    float afView[16];
    float afFacing[16];
};
