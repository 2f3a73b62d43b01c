// The standard fragment stage. The render-mode file is spliced in at the placeholder below and
// defines vec4 RenderMode(SSurface s), which SHADER_RENDER_MODE programs call.
//
// The lit programs are also linked without the code of what the constant block has off
// (ProgramCodeLeftOut): WITHOUT_SHADOWS (shadows off), WITHOUT_FOG (no fog range) and, in
// math.h, WITHOUT_MAP_PARAMETERS (every map's parameters neutral). Each gives what the block's
// own test would, without running the code: the drawing runs every branch on the block.
#include "math.h"

uniform sampler2D g_samColorOpacity;
uniform sampler2D g_samNormalGloss;
uniform sampler2D g_samSpecularMetal;
uniform sampler2D g_samSubsurface;
uniform sampler2D g_samCustomAO;
uniform sampler2D g_samShadow;
uniform sampler2D g_samNoiseKernel;

varying vec3 v_vWorldPosition;
varying vec3 v_vNormal;
varying vec3 v_vTangent;
varying vec3 v_vBinormal;
varying vec2 v_vTexCoords;
varying vec4 v_vColor;
varying vec4 v_vPickIndex;
varying vec4 v_vShadowPosition;
varying float v_fOcclusion;

// What a render mode gets to shade one fragment.
struct SSurface
{
    vec3 color;        // linear, with the colour map's parameters applied
    float opacity;
    vec3 normal;       // world space, unit, facing the camera on two-sided materials
    float gloss;
    vec3 specular;
    vec3 worldPosition;
    vec3 toCamera;     // unit
    float shadow;      // 1 lit, 0 in shadow
    float occlusion;   // 1 open
    vec4 vertexColor;
};

// 1 where the light reaches the fragment, from NUM_SHADOW_SAMPLES reads of the shadow map.
float ShadowAmount()
{
#ifdef WITHOUT_SHADOWS
    return 1.0;
#else
    if (SHADOWS_ON < 0.5)
        return 1.0;
    vec3 p = v_vShadowPosition.xyz / max(v_vShadowPosition.w, 0.0001) * 0.5 + 0.5;
    float lit = 0.0;
    for (int i = 0; i < NUM_SHADOW_SAMPLES; ++i)
    {
        vec2 at = p.xy + KernelPoint(i) * SHADOW_TEXEL * 2.0;
        lit += texture2D(g_samShadow, at).r + SHADOW_BIAS >= p.z ? 1.0 : 0.0;
    }
    return lit / float(NUM_SHADOW_SAMPLES);
#endif
}

vec3 AmbientLight(vec3 normal)
{
    vec3 sky = mix(AMBIENT_HORIZON, AMBIENT_SKY, max(normal.z, 0.0));
    vec3 ground = mix(AMBIENT_HORIZON, AMBIENT_GROUND, max(-normal.z, 0.0));
    return (normal.z >= 0.0 ? sky : ground) * AMBIENT_INTENSITY;
}

vec4 ApplyFog(vec4 color)
{
#ifdef WITHOUT_FOG
    return color;
#else
    if (FOG_INVERSE_RANGE <= 0.0)
        return color;
    float distance = length(v_vWorldPosition - CAMERA_POSITION);
    float amount = pow(clamp((distance - FOG_START) * FOG_INVERSE_RANGE, 0.0, 1.0), FOG_EXPONENT);
    return vec4(mix(color.rgb, BACKGROUND_COLOR.rgb, amount), color.a);
#endif
}

SSurface MakeSurface()
{
    SSurface s;
    vec4 colorOpacity = texture2D(g_samColorOpacity, v_vTexCoords);
    s.color = ApplyMapParameters(colorOpacity.rgb, 0) * COLOR_CONSTANT;
    s.opacity = ApplyMapParameters(vec3(colorOpacity.a), 1).x * OPACITY_CONSTANT;
    vec4 normalGloss = texture2D(g_samNormalGloss, v_vTexCoords);
    vec3 bump = normalGloss.rgb * 2.0 - 1.0;
    vec3 n = normalize(v_vNormal);
    vec3 t = length(v_vTangent) > 0.0 ? normalize(v_vTangent) : vec3(1.0, 0.0, 0.0);
    vec3 b = length(v_vBinormal) > 0.0 ? normalize(v_vBinormal) : vec3(0.0, 1.0, 0.0);
    vec3 mapped = t * bump.x + b * bump.y + n * bump.z;
    s.normal = length(mapped) > 0.0 ? normalize(mapped) : n;
    s.toCamera = normalize(CAMERA_POSITION - v_vWorldPosition + vec3(0.0, 0.0, 1e-6));
    if ((MATERIAL_TWO_SIDED > 0.5 || FLIP_BACKSIDE_NORMALS > 0.5) && !gl_FrontFacing)
        s.normal = -s.normal;
    s.gloss = normalGloss.a * GLOSS_CONSTANT;
    s.specular = texture2D(g_samSpecularMetal, v_vTexCoords).rgb * SPECULAR_CONSTANT;
    s.worldPosition = v_vWorldPosition;
    s.shadow = ShadowAmount();
    s.occlusion = v_fOcclusion * texture2D(g_samCustomAO, v_vTexCoords).a;
    s.vertexColor = v_vColor;
#ifdef SCREENSHOT_ASSIST
    float variation = fract(sin(dot(floor(v_vWorldPosition * 4.0), vec3(12.9898, 78.233, 37.719)) + SCREENSHOT_SEED) * 43758.5453);
    s.color *= 1.0 + (variation - 0.5) * SCREENSHOT_VALUE_VARIATION;
#endif
    return s;
}

[[RENDER_MODE]]

void main()
{
#if defined(SHADER_DEPTH)
    // The shadow map and the pick passes. Cut-out texels leave no depth.
    if (ALPHA_TEST_MODE > 0.5 && texture2D(g_samColorOpacity, v_vTexCoords).a * OPACITY_CONSTANT < 0.5)
        discard;
    if (DRAWING_SHADOW_MAP > 0.5)
    {
        gl_FragColor = vec4(gl_FragCoord.z);
    }
    else
    {
        vec4 pick = PICK_COLOR;
        bool perVertex = all(greaterThanEqual(pick, vec4(1.0)));
        gl_FragColor = vec4(perVertex ? v_vPickIndex.rgb : pick.rgb, 1.0);
    }
#elif defined(SHADER_SOLID)
    gl_FragColor = DRAW_COLOR;
#elif defined(SHADER_GROUND)
    float lit = ShadowAmount();
    gl_FragColor = ApplyFog(vec4(DRAW_COLOR.rgb * mix(1.0, lit, GROUND_SHADOW_WEIGHT), DRAW_COLOR.a));
#elif defined(SHADER_TEXTURE_PREVIEW)
    vec4 texel = texture2D(g_samColorOpacity, v_vTexCoords);
    gl_FragColor = vec4(ApplyMapParameters(texel.rgb, 0), texel.a);
#elif defined(SHADER_ENVIRONMENT)
    vec3 direction = normalize(v_vWorldPosition - CAMERA_POSITION + vec3(0.0, 0.0, 1e-6));
    gl_FragColor = vec4(AmbientLight(direction) + BACKGROUND_COLOR.rgb * 0.0, 1.0);
#elif defined(SHADER_RENDER_MODE)
#if defined(TREE_GEOM_ZONE)
    gl_FragColor = DRAW_COLOR;
#else
    if (CLIP_BELOW_GROUND > 0.5 && v_vWorldPosition.z < 0.0)
        discard;
    SSurface s = MakeSurface();
    if (ALPHA_TEST_MODE > 0.5 && s.opacity < 0.5)
        discard;
    vec4 color = RenderMode(s);
#ifndef RENDER_MODE_DATA
    // The shading is linear; the view and 8-bit images show it display-encoded, renders to EXR
    // take it as it is. Data modes (normals) stay as they are.
    if (LINEAR_OUTPUT < 0.5)
        color.rgb = pow(max(color.rgb, vec3(0.0)), vec3(1.0 / 2.2));
#endif
#ifdef TREE_GEOM_BRANCH_BLEND
    color.a *= v_vColor.a;
#endif
    gl_FragColor = ApplyFog(color);
#endif
#else
    gl_FragColor = DRAW_COLOR;
#endif
}
