// The material's subsurface amount; drawn with the minimum blend over a white background.
vec4 RenderMode(SSurface s)
{
    float amount = ApplyMapParameters(vec3(texture2D(g_samSubsurface, v_vTexCoords).a), 7).x * SUBSURFACE_AMOUNT;
    return vec4(vec3(amount), s.opacity);
}
