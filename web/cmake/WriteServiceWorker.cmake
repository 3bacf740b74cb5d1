# Writes the service worker from its template (cmake -P): the files it keeps,
# by their names in the page's folder, and the version of its cache, a hash
# of what they all hold, so that a build that changes any of them installs
# as a new version.
#
# -DTEMPLATE=service-worker.js.in -DOUTPUT=service-worker.js -DFILES=a;b;...
set(names "")
set(contents "")
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  file(SHA256 ${file} hash)
  string(APPEND contents "${name} ${hash}\n")
  list(APPEND names "'${name}'")
endforeach()
string(SHA256 VERSION "${contents}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
list(JOIN names ", " FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
