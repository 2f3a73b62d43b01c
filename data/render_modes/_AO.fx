// Ambient occlusion: the vertices' occlusion times the AO map, unlit.
vec4 RenderMode(SSurface s)
{
    return vec4(vec3(s.occlusion), s.opacity);
}
