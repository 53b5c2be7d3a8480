// Runs the Khronos glTF validator (npm package gltf-validator) over one .glb or .gltf file and
// prints its report's counts; exit status 0 when it found no error, 1 otherwise.
//   node validate_gltf.js <node_modules folder holding gltf-validator> <file>
const fs = require('fs');
const path = require('path');
const validator = require(path.join(process.argv[2], 'gltf-validator'));
const file = process.argv[3];
const bytes = new Uint8Array(fs.readFileSync(file));
validator.validateBytes(bytes, {
    uri: path.basename(file),
    externalResourceFunction: (uri) => new Promise((resolve, reject) => {
        fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)), (err, data) => {
            if (err) reject(err.toString()); else resolve(new Uint8Array(data));
        });
    }),
}).then((report) => {
    const issues = report.issues;
    console.log(`errors ${issues.numErrors} warnings ${issues.numWarnings} infos ${issues.numInfos} hints ${issues.numHints}`);
    for (const m of issues.messages.slice(0, 30))
        console.log(`${m.severity} ${m.code} ${m.pointer || ''} ${m.message}`);
    process.exit(issues.numErrors === 0 ? 0 : 1);
}, (error) => {
    console.log(`validation failed: ${error}`);
    process.exit(1);
});
