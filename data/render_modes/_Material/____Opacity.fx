// The material's opacity in every channel; drawn with the maximum blend, so overlapping
// surfaces keep the most opaque value and an empty background stays 0.
vec4 RenderMode(SSurface s)
{
    return vec4(s.opacity);
}
