// The material's colour map with its parameters, unlit.
vec4 RenderMode(SSurface s)
{
    return vec4(s.color, s.opacity);
}
