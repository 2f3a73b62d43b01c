// The material's gloss, unlit.
vec4 RenderMode(SSurface s)
{
    return vec4(vec3(s.gloss), s.opacity);
}
