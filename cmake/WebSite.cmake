# Puts the site's text files together once the program and the pictures are built
# (cmake -P, from Web.cmake): page.js with the data files' sizes and SHA-256 and the
# project's address, index.html with the link preview's address, and sw.js with this
# build's version, a digest of every file it keeps, and their list.
#   -DSOURCE=web/ -DSITE=site/ -DPROJECT_URL=... -DPUBLIC_URL=... -DKEPT=a,b,...
foreach(needed SOURCE SITE)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "WebSite.cmake needs -D${needed}=")
  endif()
endforeach()

# Only a plain http(s) address goes into the page (it lands in HTML and JavaScript).
foreach(address PROJECT_URL PUBLIC_URL)
  if(NOT "${${address}}" STREQUAL "" AND NOT "${${address}}" MATCHES "^https?://[A-Za-z0-9._~:/?#@!$&()*+,;=%-]*$")
    message(FATAL_ERROR "${address} is not a plain http:// or https:// address: ${${address}}")
  endif()
endforeach()

function(json_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

function(replace_line file marker line)
  file(READ "${file}" text)
  string(FIND "${text}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} has no line with ${marker}")
  endif()
  string(REGEX REPLACE "[^\n]*${marker}[^\n]*" "${line}" text "${text}")
  file(WRITE "${file}" "${text}")
endfunction()

# page.js
set(entries)
foreach(name INTRO.DAT BRIMWEL.DAT)
  file(SIZE "${SITE}/${name}" size)
  file(SHA256 "${SITE}/${name}" sum)
  list(APPEND entries "'${name}': { size: ${size}, sha256: '${sum}' }")
endforeach()
list(JOIN entries ", " entries)
json_string(project "${PROJECT_URL}")
configure_file("${SOURCE}/page.js" "${SITE}/page.js" COPYONLY)
replace_line("${SITE}/page.js" "the build fills this line in"
  "  const Site = { data: { ${entries} }, project: ${project} };")

# index.html: a link preview wants the picture's whole address, where it is known.
file(READ "${SOURCE}/index.html" html)
if(NOT "${PUBLIC_URL}" STREQUAL "")
  string(REGEX REPLACE "/+$" "" base "${PUBLIC_URL}")
  string(APPEND base "/")
  string(REPLACE "content=\"preview.png\"" "content=\"${base}preview.png\"" html "${html}")
  string(REPLACE "<meta property=\"og:type\"" "<meta property=\"og:url\" content=\"${base}\">\n<meta property=\"og:type\"" html "${html}")
endif()
file(WRITE "${SITE}/index.html" "${html}")

# sw.js: the version is a digest of what it keeps, so any change makes a new cache.
set(sums)
set(names)
string(REPLACE "," ";" kept "${KEPT}")
foreach(name ${kept})
  file(SHA256 "${SITE}/${name}" sum)
  string(APPEND sums "${name} ${sum}\n")
  list(APPEND names "'${name}'")
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING "${version}" 0 16 version)
list(JOIN names ", " names)
configure_file("${SOURCE}/sw.js" "${SITE}/sw.js" COPYONLY)
replace_line("${SITE}/sw.js" "the build fills this line in" "const Version = '${version}';")
replace_line("${SITE}/sw.js" "and this one" "const Files = ['./', ${names}];")
