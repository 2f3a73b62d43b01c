// The photo render mode: the default lighting (hemisphere ambient light, one directional light
// with shadows, a soft highlight). Photo renders raise linear output, and the standard vertex
// stage applies the lens of each aperture sample (PHOTO_LENS, math.h).
vec4 RenderMode(SSurface s)
{
    float diffuse = max(dot(s.normal, -LIGHT_DIRECTION), 0.0) * s.shadow;
    vec3 halfway = normalize(s.toCamera - LIGHT_DIRECTION);
    float highlight = pow(max(dot(s.normal, halfway), 0.0), 4.0 + 60.0 * s.gloss) * s.shadow;
    vec3 light = AmbientLight(s.normal) * s.occlusion + LIGHT_COLOR * diffuse;
    vec3 color = s.color * light + s.specular * LIGHT_COLOR * highlight;
    return vec4(color, s.opacity);
}
