// The surface normal in camera space, mapped from -1..1 to 0..1 (data, not a colour).
#define RENDER_MODE_DATA
vec4 RenderMode(SSurface s)
{
    vec3 n = normalize((vec4(s.normal, 0.0) * M1_VIEW_TO_WORLD).xyz);
    return vec4(n * 0.5 + 0.5, s.opacity);
}
