// The amp page's picture: a valve bass head standing on a cabinet in a dark room.
// Units are picture pixels: a point at depth z = 0 renders at picture pixel (x, -y). The camera
// is a shifted perspective (image plane parallel to the amp's front), so the front panel maps
// exactly onto the page's control positions while the depth still reads like a photograph.
// Render with +W3008 +H1248. Declare GLOW=1 for the emission-only mask.
#version 3.7;
#include "shapes.inc"
#include "materials.inc"

global_settings { assumed_gamma 1.0 max_trace_level 12 }

#declare Wd = 3008;
#declare Ht = 1248;
#declare D = 6000;     // camera distance to the front panel plane
#declare Eye = -420;   // picture row of the eye: above the head, so top faces show
#declare CX = Wd / 2;

camera {
  perspective
  location <CX, -Eye, -D>
  direction <0, Eye - Ht / 2, D>
  right x * Wd
  up y * Ht
}

// World position that renders at picture pixel (px, py) when it lies at depth z.
#macro PX (Px, Z) (CX + (Px - CX) * (D + Z) / D) #end
#macro PY (Py, Z) (-(Eye + (Py - Eye) * (D + Z) / D)) #end
#macro P3 (Px, Py, Z) <PX (Px, Z), PY (Py, Z), Z> #end

// ---------------------------------------------------------------- layout (picture pixels)
#declare HeadL = 517;  #declare HeadR = 2497;
#declare HeadT = 131;  #declare HeadB = 776;
#declare HeadDepth = 560;
#declare Rim = 26;                 // tolex border around the recessed front
#declare PanelT = 541; #declare PanelB = 758;
#declare PanelZ = 12;              // front face of the control panel
#declare PlateZ = 16;              // front face of the upper plate
#declare WinL = 930;   #declare WinR = 2085;
#declare WinT = 252;   #declare WinB = 512;
#declare KnobY = 674.9;
#declare KnobX = array[8] { 860.0, 1031.5, 1202.6, 1401.9, 1571.6, 1740.9, 1910.8, 2126.3 }
#declare KnobLabel = array[8] { "COMP", "DRIVE", "MIX", "LOW", "LOW MID", "HIGH MID", "TREBLE", "MASTER" }
#declare JackX = 640.1;  #declare JackY = 663.0;
#declare LampX = 2298.4;
#declare LampY = array[3] { 618.1, 665.5, 713.0 }
#declare LampLabel = array[3] { "MODERN", "AGGRESSIVE", "VINTAGE" }
#declare LabelY = 571;             // centre line of the legends above the knobs
#declare CabL = 348;   #declare CabR = 2662;
#declare CabZ = -40;               // the cabinet's front stands a little proud of the head's
#declare CabDepth = 940;

// ---------------------------------------------------------------- lights and room
#if (!GLOW)
  // Key: a large softbox high on the left, aimed at the head.
  light_source {
    <-1400, 2600, -3600> colour rgb <1.0, 0.96, 0.9> * 0.95
    area_light <1400, 0, 0>, <0, 1000, 700>, 7, 7 adaptive 1
    spotlight point_at <1300, -420, 0> radius 10 falloff 30 tightness 0
    fade_distance 5200 fade_power 2
  }
  // Top light: soft and overhead, it lights the top faces and rims.
  light_source {
    <1500, 2800, 200> colour rgb <0.95, 0.95, 1.0> * 0.9
    area_light <2200, 0, 0>, <0, 0, 900>, 7, 5 adaptive 1
    spotlight point_at <1500, -500, 200> radius 30 falloff 50
    fade_distance 3200 fade_power 2
  }
  // Rim: behind and above, it draws the top edges and the handle against the wall.
  light_source {
    <1500, 1400, 2600> colour rgb <0.9, 0.92, 1.0> * 1.1
    area_light <1600, 0, 0>, <0, 300, 0>, 5, 3 adaptive 1
    spotlight point_at <1500, -200, 0> radius 25 falloff 40
  }
  // Weak cool fill from the right.
  light_source {
    <4600, 600, -3200> colour rgb <0.75, 0.82, 1.0> * 0.45
    area_light <0, 900, 0>, <900, 0, 0>, 5, 5 adaptive 1 circular orient
    spotlight point_at <1600, -700, 0> radius 30 falloff 55
    fade_distance 5200 fade_power 2
  }
  // A faint warm pool on the wall behind the amp.
  light_source {
    <1500, -300, 900> colour rgb <1.0, 0.7, 0.45> * 0.5
    spotlight point_at <1500, 0, 2400> radius 20 falloff 60
    shadowless
  }
  // Softboxes seen only in reflections, so metal and glass show a photographer's sheen.
  box { <-2600, 1600, -4200>, <-400, 3400, -3600> texture { pigment { rgb 1 } finish { emission 1.6 ambient 0 diffuse 0 } } no_image no_shadow }
  box { <600, 2600, -600>, <2400, 2700, 800> texture { pigment { rgb 1 } finish { emission 0.8 ambient 0 diffuse 0 } } no_image no_shadow }
#end

// Back wall: dark plaster.
plane { -z, -2600
  texture { Surface (texture {
    pigment { granite colour_map { [0 rgb 0.006] [1 rgb 0.009] } scale 200 }
    normal { granite 0.3 scale 12 }
    finish { ambient 0 diffuse 0.6 } }) }
}
// Floor (mostly below the frame; it catches a little light under the cabinet's sides).
plane { y, -1760 texture { Surface (texture { pigment { rgb 0.004 } finish { ambient 0 diffuse 0.6 specular 0.1 } }) } }

// ---------------------------------------------------------------- pieces
#macro CornerProtector (Corner, SX, SY, SZ)
  // A stamped metal cap over a box corner: three faces, rounded. Corner = the box corner,
  // SX/SY/SZ = +1/-1, the directions that lead into the box.
  #local L = 58;
  union {
    object { Round_Box (<0, 0, 0>, <L, L, L * 0.9>, 13, 0) }
    scale <SX, SY, SZ>
    translate Corner + <-SX * 3, -SY * 3, -SZ * 3>
    texture { Surface (T_Corner) }
  }
#end

#macro KnobSeat (Px, Py)
  #local C = P3 (Px, Py, PanelZ);
  union {
    // washer the cap sits on, with a bright turned edge
    cylinder { <0, 0, -3>, <0, 0, 0>, 62 texture { Surface (T_Rubber) } }
    torus { 61, 1.6 rotate x * 90 translate <0, 0, -3> texture { Surface (T_Chrome) } }
    // the pot's nut and knurled shaft (hidden under the painted cap)
    prism { linear_sweep linear_spline 0, 6, 7,
            <16, 0>, <8, 13.86>, <-8, 13.86>, <-16, 0>, <-8, -13.86>, <8, -13.86>, <16, 0>
            rotate x * -90 translate <0, 0, -9> texture { Surface (T_Chrome) } }
    cylinder { <0, 0, -30>, <0, 0, -8>, 8.5 texture { Surface (T_Satin) } }
    // scale: eleven ticks from seven to five o'clock, longer at the ends and the middle
    #for (I, 0, 10)
      #local A = -135 + I * 27;
      #local Long = (I = 0 | I = 5 | I = 10);
      box { <-1.6, 70, -0.4>, <1.6, (Long ? 84 : 79), 0.01> rotate z * -A
            texture { Surface (#if (Long) T_Ink #else T_InkDim #end) } }
    #end
    translate C
  }
#end

#macro Legend (Str, Px, Py, Cap, Z)
  object { CentredText (FontSemiBold, Str, Cap, 0.6, 0.06)
           translate <0, -Cap / 2, 0> translate P3 (Px, Py, Z - 0.6)
           texture { Surface (T_Ink) } }
#end

#macro LegendLeft (Str, Px, Py, Cap, Z)
  #local E = Cap / 0.643;
  object { text { ttf FontSemiBold Str 1, <0.06, 0, 0> } scale <E, E, 0.6>
           translate <0, -Cap / 2, 0> translate P3 (Px, Py, Z - 0.6)
           texture { Surface (T_Ink) } }
#end

// A valve standing on the chassis. Px = picture column of its axis, Z = depth of the axis,
// R = glass radius, H = height above the chassis top, G = glow strength.
#declare ChassisY = -512;
#macro Valve (Px, Z, R, H, G)
  #local X = PX (Px, Z);
  #local B = <X, ChassisY, Z>;
  union {
    // bakelite base
    cylinder { B, B + y * H * 0.14, R * 0.92 texture { Surface (T_Rubber) } }
    // glass envelope with a rounded top and the sealing tip
    merge {
      cylinder { B + y * H * 0.12, B + y * (H - R), R }
      sphere { B + y * (H - R), R }
      cone { B + y * (H - 0.15 * R), R * 0.22, B + y * (H + R * 0.28), R * 0.08 }
      hollow
      texture { pigment { rgbf <0.97, 0.96, 0.93, 0.94> }
                finish { ambient 0 diffuse 0 specular #if (GLOW) 0 #else 0.9 #end roughness 0.002
                         reflection { #if (GLOW) 0 #else 0.03, 0.22 fresnel #end } conserve_energy } }
      interior { ior 1.45 }
    }
    // silvered getter flash inside the top of the dome
    intersection {
      sphere { B + y * (H - R), R * 0.96 }
      plane { -y, -(B.y + H - R * 0.55) }
      plane { z, B.z + R * 0.2 }
      hollow
      texture { Surface (T_Chrome) }
    }
    // mica spacers
    #for (K, 0, 1)
      cylinder { B + y * H * (0.24 + K * 0.5), B + y * (H * (0.24 + K * 0.5) + 1.2), R * 0.86
                 texture { Surface (texture { pigment { rgbf <0.7, 0.66, 0.6, 0.5> } finish { ambient 0 diffuse 0.5 specular 0.3 } }) } }
    #end
    // the two halves of the plate, a slot between them where the cathode glows
    #local PW = R * 0.44;
    #for (S, -1, 1, 2)
      box { <S * R * 0.09, H * 0.25, -R * 0.3>, <S * (R * 0.09 + PW), H * 0.73, R * 0.3>
            translate B texture { Surface (texture { pigment { rgb 0.035 } normal { gradient y 0.4 scale 5 } finish { ambient 0 diffuse 0.4 specular 0.3 roughness 0.03 metallic } }) } }
    #end
    // heater / cathode glow: a hot core and a soft orange bloom
    cylinder { B + y * H * 0.27, B + y * H * 0.71, R * 0.085
               texture { pigment { rgb <1.0, 0.42, 0.1> } finish { ambient 0 diffuse 0 emission 6 * G } } no_shadow }
    // (the mask pass gets a fuller bloom: it stands for the light the whole valve gives off)
    sphere { 0, 1
             hollow no_shadow
             texture { pigment { rgbt 1 } }
             interior { media { emission rgb <1.0, 0.35, 0.08> * (GLOW ? 0.03 : 0.012) * G
                                density { spherical colour_map { [0 rgb 0] [1 rgb 1] } } } }
             scale #if (GLOW) <R * 1.15, H * 0.5, R * 1.15> #else <R * 0.6, H * 0.34, R * 0.6> #end
             translate B + y * H * 0.5 + z * -R * 0.05 }
    // a glowing spot at the bottom and top of the heater, seen through the micas
    sphere { B + y * H * 0.22, R * 0.16 texture { pigment { rgb <1, 0.36, 0.08> } finish { ambient 0 diffuse 0 emission 3 * G } } no_shadow }
  }
  #if (!GLOW)
    light_source { B + y * H * 0.5 + z * -R * 1.4, colour rgb <1.0, 0.45, 0.14> * 0.9 * G
                   fade_distance 140 fade_power 2 shadowless }
  #end
#end

// ---------------------------------------------------------------- the head
// Shell: tolex-covered box with rounded edges and an opening for the recessed front.
difference {
  Round_Box (<PX (HeadL, 0), PY (HeadB, 0), 0>, <PX (HeadR, 0), PY (HeadT, 0), HeadDepth>, 16, 0)
  box { <PX (HeadL + Rim, 0), PY (HeadB - 18, 0), -1>, <PX (HeadR - Rim, 0), PY (HeadT + Rim, 0), HeadDepth - 30> }
  texture { Surface (T_Tolex) }
}
// piping: a thin bright welt along the inside of the front opening
#declare Welt = union {
  cylinder { <PX (HeadL + Rim, 0), PY (HeadT + Rim, 0), 1>, <PX (HeadR - Rim, 0), PY (HeadT + Rim, 0), 1>, 2.6 }
  cylinder { <PX (HeadL + Rim, 0), PY (HeadB - 18, 0), 1>, <PX (HeadR - Rim, 0), PY (HeadB - 18, 0), 1>, 2.6 }
  cylinder { <PX (HeadL + Rim, 0), PY (HeadT + Rim, 0), 1>, <PX (HeadL + Rim, 0), PY (HeadB - 18, 0), 1>, 2.6 }
  cylinder { <PX (HeadR - Rim, 0), PY (HeadT + Rim, 0), 1>, <PX (HeadR - Rim, 0), PY (HeadB - 18, 0), 1>, 2.6 }
}
object { Welt texture { Surface (texture { pigment { rgb <0.30, 0.28, 0.25> } finish { ambient 0 diffuse 0.6 specular 0.4 roughness 0.01 } }) } }

// Upper plate with the valve window, and the badge above the window.
#declare WL = PX (WinL, PlateZ); #declare WR = PX (WinR, PlateZ);
#declare WT = PY (WinT, PlateZ); #declare WB = PY (WinB, PlateZ);
difference {
  box { <PX (HeadL + Rim, PlateZ), PY (PanelT - 4, PlateZ), PlateZ>, <PX (HeadR - Rim, PlateZ), PY (HeadT + Rim, PlateZ), PlateZ + 3> }
  box { <WL, WB, PlateZ - 5>, <WR, WT, PlateZ + 8> }
  texture { Surface (T_Powder) }
}
// window trim: a round chrome bead along the edge of the opening
union {
  cylinder { <WL, WT, 0>, <WR, WT, 0>, 5 }
  cylinder { <WL, WB, 0>, <WR, WB, 0>, 5 }
  cylinder { <WL, WT, 0>, <WL, WB, 0>, 5 }
  cylinder { <WR, WT, 0>, <WR, WB, 0>, 5 }
  sphere { <WL, WT, 0>, 5 } sphere { <WR, WT, 0>, 5 } sphere { <WL, WB, 0>, 5 } sphere { <WR, WB, 0>, 5 }
  translate z * (PlateZ - 1)
  texture { Surface (T_Chrome) }
}
// smoked glass
box { <WL, WB, PlateZ + 4>, <WR, WT, PlateZ + 6>
  hollow
  texture { pigment { rgbf <0.9, 0.86, 0.8, #if (GLOW) 1 #else 0.8 #end> }
            finish { ambient 0 diffuse 0 specular #if (GLOW) 0 #else 0.7 #end roughness 0.001
                     reflection { #if (GLOW) 0 #else 0.04, 0.3 fresnel #end } } }
  interior { ior 1.5 }
}
// badge: raised satin letters
object { CentredText (FontSemiBold, "THARNOKE", 46, 5, 0.32)
  translate <0, -23, 0> translate P3 (1507, 203, PlateZ - 5)
  texture { Surface (T_Satin) } }

// Interior: chassis, its back wall and the valves.
box { <PX (WinL - 60, 40), ChassisY - 40, 40>, <PX (WinR + 60, 40), ChassisY, HeadDepth - 60>
  texture { Surface (texture { pigment { rgb 0.05 } normal { bumps 0.1 scale <40, 1, 1> } finish { ambient 0 diffuse 0.5 specular 0.5 roughness 0.01 metallic reflection 0.08 } }) } }
box { <PX (WinL - 60, 300), PY (HeadT + Rim + 20, 0), 300>, <PX (WinR + 60, 300), ChassisY, 310>
  #if (GLOW) // the lit inside of the head glows faintly through the whole window
    texture { pigment { rgb 1 } finish { ambient 0 diffuse 0 emission 0.025 } }
  #else
    texture { pigment { rgb 0.018 } finish { ambient 0 diffuse 0.6 } }
  #end
}
// transformer and filter caps in the middle, between the valve groups
object { Round_Box (<PX (1380, 160), ChassisY, 140>, <PX (1610, 160), ChassisY + 150, 290>, 6, 0)
  texture { Surface (texture { pigment { rgb 0.02 } normal { gradient y 0.3 scale 6 } finish { ambient 0 diffuse 0.5 specular 0.25 roughness 0.04 } }) } }
#for (I, 0, 2)
  cylinder { <PX (1660 + I * 44, 120), ChassisY, 120>, <PX (1660 + I * 44, 120), ChassisY + 110, 120>, 17
    texture { Surface (texture { pigment { rgb <0.05, 0.05, 0.06> } finish { ambient 0 diffuse 0.5 specular 0.5 roughness 0.01 } }) } }
#end
#if (!GLOW)
  light_source { <1500, ChassisY + 150, 200> colour rgb <1.0, 0.5, 0.2> * 0.35
                 area_light <900, 0, 0>, <0, 0, 100>, 5, 2 adaptive 0 fade_distance 400 fade_power 2 }
#end
// valves: big power valves at the ends of each group, small preamp valves between, set back a row
Valve (1007.2, 95, 27, 176, 1.0)
Valve (1103.0, 175, 18, 140, 0.8)
Valve (1144.5, 175, 18, 140, 0.8)
Valve (1186.9, 95, 27, 176, 1.0)
Valve (1797.3, 95, 27, 176, 1.0)
Valve (1838.0, 175, 18, 140, 0.8)
Valve (1877.9, 175, 18, 140, 0.8)
Valve (2009.3, 95, 27, 176, 1.0)

// Control panel: brushed plate with printed legends.
box { <PX (HeadL + Rim, PanelZ), PY (PanelB, PanelZ), PanelZ>, <PX (HeadR - Rim, PanelZ), PY (PanelT, PanelZ), PanelZ + 4>
  texture { Surface (T_PanelMetal) } }
// chamfered top lip of the panel catching the light
cylinder { <PX (HeadL + Rim, PanelZ), PY (PanelT, PanelZ), PanelZ + 1.5>, <PX (HeadR - Rim, PanelZ), PY (PanelT, PanelZ), PanelZ + 1.5>, 1.8
  texture { Surface (T_Chrome) } }

#for (I, 0, 7)
  KnobSeat (KnobX[I], KnobY)
  Legend (KnobLabel[I], KnobX[I], LabelY, 20.5, PanelZ)
#end

// group rules between the sections
#macro Rule (Px)
  box { <-1, -75, -0.5>, <1, 75, 0.01> translate P3 (Px, 660, PanelZ) texture { Surface (T_InkDim) } }
#end
Rule (750) Rule (1302) Rule (2018) Rule (2212)

// input jack: washer, hex nut, threaded sleeve and the dark socket
union {
  cylinder { <0, 0, -1.5>, <0, 0, 0>, 29 texture { Surface (T_Satin) } }
  prism { linear_sweep linear_spline 0, 7, 7,
          <25, 0>, <12.5, 21.65>, <-12.5, 21.65>, <-25, 0>, <-12.5, -21.65>, <12.5, -21.65>, <25, 0>
          rotate x * -90 rotate z * 15 translate <0, 0, -1.5> texture { Surface (T_Chrome) } }
  difference {
    cylinder { <0, 0, -14>, <0, 0, -1>, 15.5 }
    cylinder { <0, 0, -15>, <0, 0, 0>, 9.5 }
    texture { Surface (T_Chrome) }
  }
  cylinder { <0, 0, -6>, <0, 0, 0>, 9.6 texture { Surface (texture { pigment { rgb 0.002 } finish { ambient 0 diffuse 0.2 } }) } }
  translate P3 (JackX, JackY, PanelZ)
}
Legend ("INPUT", JackX, LabelY, 20.5, PanelZ)

// gain-reduction slot under COMP
box { <PX (810, PanelZ), PY (752, PanelZ), PanelZ - 0.5>, <PX (910, PanelZ), PY (737, PanelZ), PanelZ + 0.5>
  texture { Surface (texture { pigment { rgb 0.004 } finish { ambient 0 diffuse 0.3 specular 0.3 roughness 0.02 } }) } }

// voicing lamps: chrome bezels with dark lenses, legends to their right
#for (I, 0, 2)
  union {
    torus { 11.5, 3.2 rotate x * 90 translate <0, 0, -2.5> texture { Surface (T_Chrome) } }
    sphere { 0, 10 scale <1, 1, 0.45>
      #if (GLOW)
        texture { pigment { rgb 1 } finish { ambient 0 diffuse 0 emission 0.55 } }
      #else
        texture { pigment { rgbf <0.25, 0.12, 0.06, 0.3> } finish { ambient 0 diffuse 0.3 specular 0.8 roughness 0.002 reflection 0.08 } }
      #end
    }
    translate P3 (LampX, LampY[I], PanelZ)
  }
  LegendLeft (LampLabel[I], 2318, LampY[I], 16, PanelZ)
#end

// corner protectors on the head
CornerProtector (<PX (HeadL, 0), PY (HeadT, 0), 0>, 1, -1, 1)
CornerProtector (<PX (HeadR, 0), PY (HeadT, 0), 0>, -1, -1, 1)
CornerProtector (<PX (HeadL, 0), PY (HeadB, 0), 0>, 1, 1, 1)
CornerProtector (<PX (HeadR, 0), PY (HeadB, 0), 0>, -1, 1, 1)

// strap handle on the top, with its end caps
#declare HandleZ = HeadDepth * 0.45;
union {
  sphere_sweep { cubic_spline 6,
    <-230, -4, 0>, 9, <-200, 4, 0>, 9, <-80, 14, 0>, 10, <80, 14, 0>, 10, <200, 4, 0>, 9, <230, -4, 0>, 9
    scale <1, 1, 3.2> texture { Surface (T_Rubber) } }
  #for (S, -1, 1, 2)
    object { Round_Box (<S * 215 - 30, -2, -42>, <S * 215 + 30, 12, 42>, 5, 0) texture { Surface (T_Satin) } }
  #end
  translate <1507, PY (HeadT, 0) + 2, HandleZ>
}

// ---------------------------------------------------------------- the cabinet
#declare CabTop = PY (HeadB, 0);
difference {
  Round_Box (<PX (CabL, CabZ), -1760, CabZ>, <PX (CabR, CabZ), CabTop, CabZ + CabDepth>, 18, 0)
  box { <PX (CabL + 62, CabZ), -1800, CabZ - 1>, <PX (CabR - 62, CabZ), PY (852, CabZ), CabZ + 40> }
  texture { Surface (T_Tolex) }
}
// grille cloth: a coarse basket weave with a faint silver thread
#declare Thread = colour_map { [0 rgb 0.003] [0.3 rgb 0.010] [0.5 rgb 0.024] [0.7 rgb 0.010] [1 rgb 0.003] }
#declare T_Grille = texture {
  // basket weave: cells of two threads alternate between running across and running down
  pigment { checker
    pigment { gradient x colour_map { Thread } scale 0.5 }
    pigment { gradient y colour_map { Thread } scale 0.5 }
    scale 6 }
  normal { checker
    normal { gradient x 0.9 scallop_wave scale 0.5 }
    normal { gradient y 0.9 scallop_wave scale 0.5 }
    scale 6 }
  finish { ambient 0 diffuse 0.75 specular 0.1 roughness 0.08 }
}
box { <PX (CabL + 62, CabZ), -1800, CabZ + 14>, <PX (CabR - 62, CabZ), PY (852, CabZ), CabZ + 16>
  texture { Surface (T_Grille) }
}
// welt around the grille
#declare GL = PX (CabL + 62, CabZ); #declare GR = PX (CabR - 62, CabZ); #declare GT = PY (852, CabZ);
union {
  cylinder { <GL, GT, CabZ + 1>, <GR, GT, CabZ + 1>, 3 }
  cylinder { <GL, GT, CabZ + 1>, <GL, -1760, CabZ + 1>, 3 }
  cylinder { <GR, GT, CabZ + 1>, <GR, -1760, CabZ + 1>, 3 }
  texture { Surface (texture { pigment { rgb <0.3, 0.28, 0.25> } finish { ambient 0 diffuse 0.6 specular 0.4 roughness 0.01 } }) }
}
// badge plate on the grille
union {
  object { Round_Box (<-150, -28, 0>, <150, 28, 8>, 3, 0) texture { Surface (T_PanelMetal) } }
  object { CentredText (FontSemiBold, "THARNOKE", 24, 1, 0.3) translate <0, -12, -0.8>
           texture { Surface (T_Ink) } }
  translate P3 (1507, 934, CabZ + 8)
}
CornerProtector (<PX (CabL, CabZ), CabTop, CabZ>, 1, -1, 1)
CornerProtector (<PX (CabR, CabZ), CabTop, CabZ>, -1, -1, 1)
