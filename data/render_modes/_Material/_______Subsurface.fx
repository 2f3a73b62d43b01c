// The material's subsurface colour map with its parameters times the subsurface colour.
vec4 RenderMode(SSurface s)
{
    vec3 texel = texture2D(g_samSubsurface, v_vTexCoords).rgb;
    return vec4(ApplyMapParameters(texel, 6) * SUBSURFACE_COLOR, s.opacity);
}
