// Constant rows of the six skeleton templates (bone order of the 53-bone skeleton), as text.
// Generated once from the template definitions; angles in degrees.
#pragma once

#include "actor/SkeletonBias.h"

namespace skeleton_bias_data {

const char* const BoneNames53[53] = {
    "Pelvis",
    "L5",
    "L3",
    "T12",
    "T8",
    "Neck",
    "Head",
    "RightShoulder",
    "RightUpperArm",
    "RightForeArm",
    "RightHand",
    "RightHandThumb1",
    "RightHandThumb2",
    "RightHandThumb3",
    "RightHandIndex1",
    "RightHandIndex2",
    "RightHandIndex3",
    "RightHandMiddle1",
    "RightHandMiddle2",
    "RightHandMiddle3",
    "RightHandRing1",
    "RightHandRing2",
    "RightHandRing3",
    "RightHandPinky1",
    "RightHandPinky2",
    "RightHandPinky3",
    "LeftShoulder",
    "LeftUpperArm",
    "LeftForeArm",
    "LeftHand",
    "LeftHandThumb1",
    "LeftHandThumb2",
    "LeftHandThumb3",
    "LeftHandIndex1",
    "LeftHandIndex2",
    "LeftHandIndex3",
    "LeftHandMiddle1",
    "LeftHandMiddle2",
    "LeftHandMiddle3",
    "LeftHandRing1",
    "LeftHandRing2",
    "LeftHandRing3",
    "LeftHandPinky1",
    "LeftHandPinky2",
    "LeftHandPinky3",
    "RightUpperLeg",
    "RightLowerLeg",
    "RightFoot",
    "RightToe",
    "LeftUpperLeg",
    "LeftLowerLeg",
    "LeftFoot",
    "LeftToe",
};

const BiasRowText ZeroTemplate[53] = {
    {"0", "0", "0"},  // 0 Pelvis
    {"0", "0", "0"},  // 1 L5
    {"0", "0", "0"},  // 2 L3
    {"0", "0", "0"},  // 3 T12
    {"0", "0", "0"},  // 4 T8
    {"0", "0", "0"},  // 5 Neck
    {"0", "0", "0"},  // 6 Head
    {"0", "0", "0"},  // 7 RightShoulder
    {"0", "0", "0"},  // 8 RightUpperArm
    {"0", "0", "0"},  // 9 RightForeArm
    {"0", "0", "0"},  // 10 RightHand
    {"0", "0", "0"},  // 11 RightHandThumb1
    {"0", "0", "0"},  // 12 RightHandThumb2
    {"0", "0", "0"},  // 13 RightHandThumb3
    {"0", "0", "0"},  // 14 RightHandIndex1
    {"0", "0", "0"},  // 15 RightHandIndex2
    {"0", "0", "0"},  // 16 RightHandIndex3
    {"0", "0", "0"},  // 17 RightHandMiddle1
    {"0", "0", "0"},  // 18 RightHandMiddle2
    {"0", "0", "0"},  // 19 RightHandMiddle3
    {"0", "0", "0"},  // 20 RightHandRing1
    {"0", "0", "0"},  // 21 RightHandRing2
    {"0", "0", "0"},  // 22 RightHandRing3
    {"0", "0", "0"},  // 23 RightHandPinky1
    {"0", "0", "0"},  // 24 RightHandPinky2
    {"0", "0", "0"},  // 25 RightHandPinky3
    {"0", "0", "0"},  // 26 LeftShoulder
    {"0", "0", "0"},  // 27 LeftUpperArm
    {"0", "0", "0"},  // 28 LeftForeArm
    {"0", "0", "0"},  // 29 LeftHand
    {"0", "0", "0"},  // 30 LeftHandThumb1
    {"0", "0", "0"},  // 31 LeftHandThumb2
    {"0", "0", "0"},  // 32 LeftHandThumb3
    {"0", "0", "0"},  // 33 LeftHandIndex1
    {"0", "0", "0"},  // 34 LeftHandIndex2
    {"0", "0", "0"},  // 35 LeftHandIndex3
    {"0", "0", "0"},  // 36 LeftHandMiddle1
    {"0", "0", "0"},  // 37 LeftHandMiddle2
    {"0", "0", "0"},  // 38 LeftHandMiddle3
    {"0", "0", "0"},  // 39 LeftHandRing1
    {"0", "0", "0"},  // 40 LeftHandRing2
    {"0", "0", "0"},  // 41 LeftHandRing3
    {"0", "0", "0"},  // 42 LeftHandPinky1
    {"0", "0", "0"},  // 43 LeftHandPinky2
    {"0", "0", "0"},  // 44 LeftHandPinky3
    {"0", "0", "0"},  // 45 RightUpperLeg
    {"0", "0", "0"},  // 46 RightLowerLeg
    {"0", "0", "0"},  // 47 RightFoot
    {"0", "0", "0"},  // 48 RightToe
    {"0", "0", "0"},  // 49 LeftUpperLeg
    {"0", "0", "0"},  // 50 LeftLowerLeg
    {"0", "0", "0"},  // 51 LeftFoot
    {"0", "0", "0"},  // 52 LeftToe
};

const BiasRowText TPoseThumbOpen[53] = {
    {"0", "0", "0"},  // 0 Pelvis
    {"0", "0", "0"},  // 1 L5
    {"0", "0", "0"},  // 2 L3
    {"0", "0", "0"},  // 3 T12
    {"0", "0", "0"},  // 4 T8
    {"0", "0", "0"},  // 5 Neck
    {"0", "0", "0"},  // 6 Head
    {"0", "0", "0"},  // 7 RightShoulder
    {"0", "0", "0"},  // 8 RightUpperArm
    {"0", "0", "0"},  // 9 RightForeArm
    {"0.008054549", "-5.122641E-06", "-2.890578E-13"},  // 10 RightHand
    {"-0.003220404", "-0.00259643", "0.002986817"},  // 11 RightHandThumb1
    {"3.414975E-06", "0.0001345131", "0.0001328057"},  // 12 RightHandThumb2
    {"3.413972E-06", "-0.0003074029", "-0.0003159406"},  // 13 RightHandThumb3
    {"0", "0", "0"},  // 14 RightHandIndex1
    {"0", "0", "0"},  // 15 RightHandIndex2
    {"0", "0", "0"},  // 16 RightHandIndex3
    {"0", "0", "0"},  // 17 RightHandMiddle1
    {"0", "0", "0"},  // 18 RightHandMiddle2
    {"0", "0", "0"},  // 19 RightHandMiddle3
    {"0", "0", "0"},  // 20 RightHandRing1
    {"0", "0", "0"},  // 21 RightHandRing2
    {"0", "0", "0"},  // 22 RightHandRing3
    {"0", "0", "0"},  // 23 RightHandPinky1
    {"0", "0", "0"},  // 24 RightHandPinky2
    {"0", "0", "0"},  // 25 RightHandPinky3
    {"0", "0", "0"},  // 26 LeftShoulder
    {"0", "0", "0"},  // 27 LeftUpperArm
    {"0", "0", "0"},  // 28 LeftForeArm
    {"0.01491651", "5.122641E-06", "3.171609E-13"},  // 29 LeftHand
    {"-0.006103109", "0.005339483", "-0.005237667"},  // 30 LeftHandThumb1
    {"4.584422E-06", "-0.0002004262", "-0.0001946737"},  // 31 LeftHandThumb2
    {"-1.534967E-09", "0.0004232877", "0.0004284107"},  // 32 LeftHandThumb3
    {"0", "0", "0"},  // 33 LeftHandIndex1
    {"0", "0", "0"},  // 34 LeftHandIndex2
    {"0", "0", "0"},  // 35 LeftHandIndex3
    {"0", "0", "0"},  // 36 LeftHandMiddle1
    {"0", "0", "0"},  // 37 LeftHandMiddle2
    {"0", "0", "0"},  // 38 LeftHandMiddle3
    {"0", "0", "0"},  // 39 LeftHandRing1
    {"0", "0", "0"},  // 40 LeftHandRing2
    {"0", "0", "0"},  // 41 LeftHandRing3
    {"0", "0", "0"},  // 42 LeftHandPinky1
    {"0", "0", "0"},  // 43 LeftHandPinky2
    {"0", "0", "0"},  // 44 LeftHandPinky3
    {"-0.03115117", "1.419723E-06", "-4.387913E-05"},  // 45 RightUpperLeg
    {"0.06372532", "-5.424588E-06", "-2.278862E-07"},  // 46 RightLowerLeg
    {"-0.03257317", "5.470206E-06", "-1.169648E-06"},  // 47 RightFoot
    {"0", "0", "0"},  // 48 RightToe
    {"-0.02795159", "1.441065E-06", "-4.452715E-05"},  // 49 LeftUpperLeg
    {"0.05714138", "-6.556961E-06", "-3.57364E-07"},  // 50 LeftLowerLeg
    {"-0.02918882", "4.871501E-06", "-4.98481E-07"},  // 51 LeftFoot
    {"0", "0", "0"},  // 52 LeftToe
};

const BiasRowText AdobeMixamo[53] = {
    {"-7.354131E-05", "-0.001099757", "0.03470914"},  // 0 Pelvis
    {"1.657228E-23", "-1.227568E-11", "7.734979E-11"},  // 1 L5
    {"0", "0", "-1.446349E-27"},  // 2 L3
    {"0", "0", "0"},  // 3 T12
    {"0", "0", "0"},  // 4 T8
    {"5.441489", "-3.120071E-18", "-2.958738E-19"},  // 5 Neck
    {"-1.572618E-06", "6.417947E-43", "-2.616766E-35"},  // 6 Head
    {"0", "-1.39411", "-14.41155"},  // 7 RightShoulder
    {"-14.41976", "0.4063481", "1.2503"},  // 8 RightUpperArm
    {"-2.342714E-06", "-0.2799368", "-5.131703E-05"},  // 9 RightForeArm
    {"1.714684", "4.336909", "-5.622653"},  // 10 RightHand
    {"22.057", "14.495", "30.255"},  // 11 RightHandThumb1
    {"0.06347008", "-0.3580944", "13.06732"},  // 12 RightHandThumb2
    {"-0.00723342", "-0.1380236", "6.061045"},  // 13 RightHandThumb3
    {"-1.707054", "-0.1625832", "5.931011"},  // 14 RightHandIndex1
    {"-5.007609E-06", "0.009333212", "-0.4657915"},  // 15 RightHandIndex2
    {"-3.564662E-05", "-0.001800072", "-0.03524733"},  // 16 RightHandIndex3
    {"-1.696709", "-0.2674601", "5.817737"},  // 17 RightHandMiddle1
    {"-2.639605E-05", "-0.002079068", "-0.4104628"},  // 18 RightHandMiddle2
    {"-7.432498E-05", "0.007893388", "0.2348207"},  // 19 RightHandMiddle3
    {"-1.637399", "-0.8685213", "5.590816"},  // 20 RightHandRing1
    {"-4.136603E-05", "-0.007098143", "-0.137545"},  // 21 RightHandRing2
    {"6.192017E-05", "-0.01024421", "0.4856264"},  // 22 RightHandRing3
    {"-1.670987", "-0.5285038", "5.865877"},  // 23 RightHandPinky1
    {"-4.162136E-05", "-0.005061113", "-0.5122352"},  // 24 RightHandPinky2
    {"-7.916337E-05", "0.0155185", "0.2930948"},  // 25 RightHandPinky3
    {"0", "1.39411", "14.41155"},  // 26 LeftShoulder
    {"-14.41032", "-0.4006391", "-1.358884"},  // 27 LeftUpperArm
    {"-2.890215E-05", "0.3059509", "1.640638E-05"},  // 28 LeftForeArm
    {"0.9934319", "-4.232131", "6.243524"},  // 29 LeftHand
    {"21.41474", "-15.58602", "-28.03744"},  // 30 LeftHandThumb1
    {"0.08836728", "0.4856492", "-9.804505"},  // 31 LeftHandThumb2
    {"0.004873874", "0.5542419", "-16.0251"},  // 32 LeftHandThumb3
    {"-0.9899374", "0.08633285", "-6.543714"},  // 33 LeftHandIndex1
    {"6.726097E-05", "-0.005997806", "0.5022614"},  // 34 LeftHandIndex2
    {"-3.822969E-05", "-0.002695204", "-0.06263483"},  // 35 LeftHandIndex3
    {"-0.991564", "0.07169569", "-6.556121"},  // 36 LeftHandMiddle1
    {"5.420338E-05", "-0.0055459", "0.567854"},  // 37 LeftHandMiddle2
    {"-1.86901E-05", "-0.01012861", "-0.1752464"},  // 38 LeftHandMiddle3
    {"-0.9191129", "0.7327843", "-6.160441"},  // 39 LeftHandRing1
    {"2.654875E-05", "0.01045031", "0.1534255"},  // 40 LeftHandRing2
    {"7.690902E-05", "0.02254932", "-0.6646792"},  // 41 LeftHandRing3
    {"-0.940265", "0.5399423", "-6.29855"},  // 42 LeftHandPinky1
    {"-7.038936E-06", "0.02479459", "0.4045834"},  // 43 LeftHandPinky2
    {"-1.697663E-05", "0.00500122", "-0.7489902"},  // 44 LeftHandPinky3
    {"0.3690751", "-0.3692275", "0.9559"},  // 45 RightUpperLeg
    {"-3.058236", "0.02612553", "-2.094175"},  // 46 RightLowerLeg
    {"0", "0", "0"},  // 47 RightFoot
    {"0", "0", "0"},  // 48 RightToe
    {"1.549651", "0.3593695", "-1.019"},  // 49 LeftUpperLeg
    {"-0.5350528", "0.04215934", "2.079973"},  // 50 LeftLowerLeg
    {"0", "0", "0"},  // 51 LeftFoot
    {"0", "0", "0"},  // 52 LeftToe
};

const BiasRowText SkMannequin[53] = {
    {"1.334021E-08", "89.99999", "0.2093658"},  // 0 Pelvis
    {"7.00727E-31", "8.794911E-32", "7.153855"},  // 1 L5
    {"-6.850569E-31", "1.716112E-31", "-14.06355"},  // 2 L3
    {"-7.053942E-31", "3.424552E-32", "-2.779417"},  // 3 T12
    {"0", "0", "0"},  // 4 T8
    {"0", "0", "23.50805"},  // 5 Neck
    {"0", "0", "-15.34865"},  // 6 Head
    {"-27.6442", "8.74155", "5.035416"},  // 7 RightShoulder
    {"18.38024", "-37.20627", "13.60633"},  // 8 RightUpperArm
    {"-8.361425", "7.174232", "30.16462"},  // 9 RightForeArm
    {"13.668", "-4.195097", "1.744599"},  // 10 RightHand
    {"65.67447", "-99.87453", "-61.98608"},  // 11 RightHandThumb1
    {"-0.9996829", "-9.913619", "-14.92584"},  // 12 RightHandThumb2
    {"2.46131", "0.05021868", "12.39683"},  // 13 RightHandThumb3
    {"15.0025", "-3.166814", "-26.44525"},  // 14 RightHandIndex1
    {"1.407353", "0.187048", "-11.9894"},  // 15 RightHandIndex2
    {"1.286308", "-0.7959498", "9.497296"},  // 16 RightHandIndex3
    {"4.494803", "5.752729", "-22.7179"},  // 17 RightHandMiddle1
    {"-2.2204", "-0.6799624", "-12.28763"},  // 18 RightHandMiddle2
    {"-0.4111484", "4.43987", "15.35386"},  // 19 RightHandMiddle3
    {"-8.122451", "15.38376", "-23.08531"},  // 20 RightHandRing1
    {"0.6777713", "1.555496", "-13.31064"},  // 21 RightHandRing2
    {"0.3150097", "-2.992834", "12.88204"},  // 22 RightHandRing3
    {"-11.26", "24.01886", "-19.43895"},  // 23 RightHandPinky1
    {"1.299262", "1.083832", "-11.20798"},  // 24 RightHandPinky2
    {"0.3755124", "-3.877093", "-1.036652"},  // 25 RightHandPinky3
    {"27.64421", "-8.74155", "5.035445"},  // 26 LeftShoulder
    {"18.38024", "-37.20627", "13.60633"},  // 27 LeftUpperArm
    {"-8.361425", "7.174232", "30.16462"},  // 28 LeftForeArm
    {"13.668", "-4.195097", "1.744599"},  // 29 LeftHand
    {"65.67447", "-99.87453", "-61.98608"},  // 30 LeftHandThumb1
    {"-0.9996846", "-9.913619", "-14.92584"},  // 31 LeftHandThumb2
    {"2.461313", "0.0502124", "12.39683"},  // 32 LeftHandThumb3
    {"15.0025", "-3.166814", "-26.44525"},  // 33 LeftHandIndex1
    {"1.407353", "0.187048", "-11.9894"},  // 34 LeftHandIndex2
    {"1.286308", "-0.7959498", "9.497296"},  // 35 LeftHandIndex3
    {"4.494803", "5.752729", "-22.7179"},  // 36 LeftHandMiddle1
    {"-2.2204", "-0.6799624", "-12.28763"},  // 37 LeftHandMiddle2
    {"-0.4111484", "4.43987", "15.35386"},  // 38 LeftHandMiddle3
    {"-8.122451", "15.38376", "-23.08531"},  // 39 LeftHandRing1
    {"0.6777713", "1.555496", "-13.31064"},  // 40 LeftHandRing2
    {"0.3150097", "-2.992834", "12.88204"},  // 41 LeftHandRing3
    {"-11.26", "24.01886", "-19.43895"},  // 42 LeftHandPinky1
    {"1.299262", "1.083832", "-11.20798"},  // 43 LeftHandPinky2
    {"0.3755109", "-3.877093", "-1.036652"},  // 44 LeftHandPinky3
    {"-8.37498", "-7.256212", "1.5203"},  // 45 RightUpperLeg
    {"-5.448548", "-2.533329", "7.644602"},  // 46 RightLowerLeg
    {"-0.9303871", "-3.610314", "-8.043689"},  // 47 RightFoot
    {"0.008819906", "0.00423615", "1.88358"},  // 48 RightToe
    {"8.37498", "7.256212", "1.520283"},  // 49 LeftUpperLeg
    {"-5.448548", "-2.533329", "7.644602"},  // 50 LeftLowerLeg
    {"-0.9303871", "-3.610314", "-8.043689"},  // 51 LeftFoot
    {"0.008819906", "0.00423615", "1.88358"},  // 52 LeftToe
};

}  // namespace skeleton_bias_data
