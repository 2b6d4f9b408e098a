// The knob cap, seen from the front with its pointer at twelve o'clock, on a transparent ground.
// Render square (640 x 640) with +UA. Lit softly from the front and a little from the upper
// left, like the amp picture; the soft light matters because the interface turns the picture.
#version 3.7;
#include "materials.inc"

global_settings { assumed_gamma 1.0 }

#declare R = 1.0;                  // radius of the cap's skirt
camera {
  orthographic
  location <0, 0, -10>
  direction z
  right x * 2.02 * R
  up y * 2.02 * R
}

light_source {
  <-4, 5, -9> colour rgb 1.05
  area_light <3, 0, 0>, <0, 3, 0>, 6, 6 adaptive 1 circular orient
}
light_source {
  <2, 1, -10> colour rgb <0.75, 0.8, 0.9> * 0.35
  area_light <3, 0, 0>, <0, 3, 0>, 4, 4 adaptive 1 circular orient
}
// something bright for the metal to reflect
sphere { <-3, 4, -8>, 2.5 texture { pigment { rgb 1 } finish { emission 1.3 ambient 0 diffuse 0 } } no_image no_shadow }
sphere { <3, -2, -9>, 2 texture { pigment { rgb 1 } finish { emission 0.3 ambient 0 diffuse 0 } } no_image no_shadow }

// Knurled skirt: a 90-tooth star extruded along the axis, cut to a gentle taper.
#declare Teeth = 90;
#declare Knurl = prism {
  linear_sweep linear_spline -0.02, 0.62, 2 * Teeth + 1,
  #for (I, 0, 2 * Teeth)
    #local A = I * pi / Teeth;
    #local Rr = (mod (I, 2) = 0 ? R : R * 0.968);
    <Rr * cos (A), Rr * sin (A)>
  #end
  rotate x * -90
}
#declare T_SoftTouch = texture {
  pigment { rgb <0.014, 0.0135, 0.013> }
  finish { ambient 0 diffuse 0.5 specular 0.22 roughness 0.035 }
}
// spun metal: fine concentric lines and the two bright sectors a spun face shows under one light
#declare T_Spun = texture {
  pigment { radial frequency 2 colour_map {
      [0.00 rgb <0.060, 0.059, 0.057>] [0.22 rgb <0.19, 0.185, 0.18>] [0.30 rgb <0.075, 0.073, 0.07>]
      [0.75 rgb <0.060, 0.059, 0.057>] [1.00 rgb <0.060, 0.059, 0.057>] }
    rotate x * -90 rotate z * 40 }
  normal { onion 0.18 scale 0.0045 }
  finish { ambient 0 diffuse 0.6 specular 0.55 roughness 0.01 metallic 1 reflection { 0.05, 0.12 metallic } }
}

union {
  // body with the knurl on its tapered side
  intersection {
    object { Knurl }
    cone { <0, 0, 0.02>, R * 1.02, <0, 0, -0.62>, R * 0.9 }
    texture { T_SoftTouch }
  }
  // gently domed top of the body
  intersection {
    cylinder { <0, 0, -0.9>, <0, 0, -0.6>, R * 0.9 }
    sphere { <0, 0, 9>, 9.66 }
    texture { T_SoftTouch }
  }
  // spun metal insert, sunk a little into the top
  intersection {
    cylinder { <0, 0, -0.8>, <0, 0, -0.6>, R * 0.76 }
    sphere { <0, 0, 6>, 6.735 }
    texture { T_Spun }
  }
  // thin bright ring around the insert
  torus { R * 0.765, 0.011 rotate x * 90 translate z * -0.73 texture { T_Chrome } }
  // pointer: an engraved, filled line at twelve o'clock running out to the shoulder
  box { <-0.021, R * 0.2, -0.76>, <0.021, R * 0.88, -0.6>
        texture { pigment { rgb <0.80, 0.77, 0.72> } finish { ambient 0 diffuse 0.85 specular 0.3 roughness 0.02 } } }
}
