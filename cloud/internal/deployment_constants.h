// The deployment values of the maker's cloud: the default universe domain,
// the default service hosts, the OAuth2 and token-exchange endpoints, the
// metadata-server host and the cloud-platform scope.
//
// They are kept together so that they stay consistent. Every one of them can
// be overridden through options or environment variables (endpoint options,
// KORVEL_CLOUD_UNIVERSE_DOMAIN, the per-service endpoint variables, the token
// URIs of credential files, KVX_METADATA_ROOT), which is how tests reach
// local fakes.
#ifndef KORVEL_CLOUD_INTERNAL_DEPLOYMENT_CONSTANTS_H
#define KORVEL_CLOUD_INTERNAL_DEPLOYMENT_CONSTANTS_H

namespace korvel {
namespace cloud {
namespace internal {

// The universe domain under which the default service hosts lie.
inline constexpr char kDefaultUniverseDomain[] = "korvel.cloud";
// The suffix that `UniverseDomainEndpoint` replaces: "." + the domain.
inline constexpr char kDefaultUniverseDomainSuffix[] = ".korvel.cloud";

// Default service hosts, all in the default universe domain.
inline constexpr char kTarnwellRestHost[] = "tarnwell.korvel.cloud";
inline constexpr char kTarnwellStorageHost[] = "tarnwellstorage.korvel.cloud";
inline constexpr char kResourceManagerHost[] =
    "cloudresourcemanager.korvel.cloud";
inline constexpr char kServiceUsageHost[] = "serviceusage.korvel.cloud";
inline constexpr char kIamCredentialsHost[] = "iamcredentials.korvel.cloud";
// The warehouse API's service name, as it follows "/services/" in a
// service-usage resource name; the same text as the REST host.
inline constexpr char kTarnwellServiceName[] = "tarnwell.korvel.cloud";
// The IAM credentials host of a universe: this prefix + the domain.
inline constexpr char kIamCredentialsHostPrefix[] = "iamcredentials.";
// The IAM service host that external-account audiences name.
inline constexpr char kIamHost[] = "iam.korvel.cloud";

// OAuth2 token endpoint (refresh-token and JWT-bearer grants).
inline constexpr char kOAuth2TokenEndpoint[] =
    "https://oauth2.korvel.cloud/token";
// Security token service endpoint of external accounts (token exchange).
inline constexpr char kStsTokenEndpoint[] = "https://sts.korvel.cloud/v1/token";
// Host name of the instance metadata server (reached over plain HTTP).
inline constexpr char kMetadataServerHost[] = "metadata.korvel.internal";
// The label sequences of the regional-endpoint domains, each followed by
// "." and the default universe domain (for example "rep.korvel.cloud").
// Requests to them get no allowed-locations header.
inline constexpr char kRegionalEndpointLabels[] = "rep";
inline constexpr char kRegionalSandboxEndpointLabels[] = "rep.sandbox";
inline constexpr char kRegionalMtlsEndpointLabels[] = "rep.mtls";
inline constexpr char kRegionalMtlsSandboxEndpointLabels[] = "rep.mtls.sandbox";
// The two origins of the AWS instance metadata service (22 characters each,
// scheme included), the domain after "sts.<region>." in the host the AWS
// subject token signs, and where the client library takes feature requests.
inline constexpr char kAwsMetadataIpv4Origin[] = "http://169.254.169.254";
inline constexpr char kAwsMetadataIpv6Origin[] = "http://[fd00:ec2::254]";
inline constexpr char kAwsDomain[] = "amazonaws.com";
inline constexpr char kIssueTrackerUrl[] =
    "https://issues.korvel.cloud/korvel-cloud-cpp/new";
// The scope that grants access to every service of the cloud.
inline constexpr char kCloudPlatformScope[] =
    "https://auth.korvel.cloud/cloud-platform";

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_DEPLOYMENT_CONSTANTS_H
